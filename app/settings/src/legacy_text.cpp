#include "legacy_text.h"

#include <platform/text.h>

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

namespace settings::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// Length of the well-formed UTF-8 sequence at `p`, or 0 when the bytes there are ill-formed.
size_t Utf8SequenceLength(std::string_view s, size_t p) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = at(p);
    if (b < 0x80)
        return 1;
    size_t n;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0;  // overlong
        if (b == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;  // overlong
        if (b == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (p + n > s.size())
        return 0;
    if (at(p + 1) < lo || at(p + 1) > hi)
        return 0;
    for (size_t i = 2; i < n; ++i) {
        if (at(p + i) < 0x80 || at(p + i) > 0xBF)
            return 0;
    }
    return n;
}

/// Number of bytes of `s` that are not part of a well-formed UTF-8 sequence.
size_t Utf8BadBytes(std::string_view s) {
    size_t bad = 0;
    for (size_t p = 0; p < s.size();) {
        size_t n = Utf8SequenceLength(s, p);
        if (n == 0) {
            ++bad;
            ++p;
        } else {
            p += n;
        }
    }
    return bad;
}

/// One iconv conversion from the legacy code page to UTF-8; the descriptor has one owner.
class LegacyDecoder {
  public:
    explicit LegacyDecoder(const std::string& codePage)
        : cd_(iconv_open("UTF-8", codePage.c_str())) {}
    ~LegacyDecoder() {
        if (ok())
            iconv_close(cd_);
    }
    LegacyDecoder(const LegacyDecoder&) = delete;
    LegacyDecoder& operator=(const LegacyDecoder&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    /// Appends the decoded text of `in` to `out` and returns the number of bad bytes, each
    /// written as U+FFFD. With `strict`, stops at the first bad byte instead (result nonzero).
    size_t Decode(std::string_view in, std::string& out, bool strict) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each text
        // iconv takes a non-const input pointer but does not write through it.
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t bad = 0;
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1) || err == E2BIG)
                continue;
            ++bad;
            if (strict)
                return bad;
            out += kReplacement;
            if (err == EILSEQ) {
                ++src;  // skip one byte: the next one may start a good character
                --srcLeft;
            } else {
                srcLeft = 0;  // EINVAL: a character cut off at the end of the text
            }
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return bad;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::string LegacyCodePage() {
    const char* env = std::getenv("ORMCS_LEGACY_CODEPAGE");
    return env != nullptr && env[0] != '\0' ? std::string(env)
                                            : std::string(kDefaultLegacyCodePage);
}

bool IsValidUtf8(std::string_view text) {
    for (size_t p = 0; p < text.size();) {
        size_t n = Utf8SequenceLength(text, p);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

std::string ToValidUtf8(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    // The same replacement the records apply when they take the text as UTF-16.
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
}

UnmarkedText DecodeUnmarkedText(std::string_view bytes) {
    UnmarkedText result;
    if (IsValidUtf8(bytes)) {
        result.text = bytes;
        return result;
    }
    LegacyDecoder decoder(LegacyCodePage());
    if (!decoder.ok()) {
        // No converter on this system: the text stays as read, bad bytes reading as U+FFFD.
        result.text = bytes;
        return result;
    }
    result.converted = true;
    std::string whole;
    if (decoder.Decode(bytes, whole, true) == 0) {
        result.text = std::move(whole);
        return result;
    }
    // Line by line. A line break byte is never part of a multi-byte character in the code
    // pages this is meant for, so splitting the raw bytes at '\n' is safe.
    size_t pos = 0;
    while (pos <= bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view line = bytes.substr(pos, end - pos);
        if (IsValidUtf8(line)) {
            result.text += line;
        } else {
            std::string legacy;
            size_t legacyBad = decoder.Decode(line, legacy, false);
            // A tie goes to the code page: the files this is for came from it.
            if (Utf8BadBytes(line) < legacyBad)
                result.text += ToValidUtf8(line);
            else
                result.text += legacy;
        }
        if (lf == std::string_view::npos)
            break;
        result.text += '\n';
        pos = lf + 1;
    }
    return result;
}

}  // namespace settings::detail
