/*
 * Converts between UTF-8 and UTF-16 and folds keys to lower case. Utf8ToUtf16 decodes each UTF-8
 * sequence to a code point and hands it to AppendUtf16, while Utf16ToUtf8 joins surrogate pairs
 * and hands each code point to AppendUtf8. Malformed input never fails: each bad sequence or lone
 * surrogate becomes one U+FFFD.
 */
#include "platform/text.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten 0x200
// give DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // One unit per input byte is an upper bound: a sequence of n bytes yields at most n units, and
    // a four-byte one only two.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        size_t len;
        char32_t c;
        char32_t min;
        // C0, C1 and F5 to FF never start a valid sequence. They fall to the replacement branch,
        // as do stray continuation bytes 80 to BF.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; a broken sequence yields one replacement for
        // the bytes taken so far and decoding resumes at the first byte that did not fit.
        size_t k = 1;
        while (k < len && i + k < s.size() &&
               (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            ++k;
        }
        // Rejects overlong forms below min, values past 0x10FFFF and encoded surrogates. Example:
        // E2 82 then 'A' stops with k = 2, emits one U+FFFD and resumes at 'A'.
        if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(kReplacement);
        } else {
            AppendUtf16(out, c);
        }
        i += k;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate joins only with a low one right after it; any other surrogate becomes
        // U+FFFD, and the unit after it is decoded on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string LowerKey(std::u16string_view key) {
    std::u16string out(key);
    for (auto& c : out)
        c = LowerKeyChar(c);
    return out;
}

// Folds ASCII A to Z and the UTF-8 forms of U+00C0..U+00DE; every other byte is left as it is.
std::string LowerKey(std::string_view key) {
    std::string out(key);
    for (size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b + 0x20);
        } else if (b == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE are C3 80..C3 9E; their lower-case forms are C3 A0..C3 BE.
            auto n = static_cast<unsigned char>(out[i + 1]);
            // C3 97 is U+00D7, the multiplication sign, which has no lower-case form.
            if (n >= 0x80 && n <= 0x9E && n != 0x97)
                out[i + 1] = static_cast<char>(n + 0x20);
            // Skips the second byte of every C3 pair, changed or not.
            ++i;
        }
    }
    return out;
}

}  // namespace platform
