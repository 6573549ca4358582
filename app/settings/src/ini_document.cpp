/*
 * Holds an INI file as its original lines and edits it while leaving untouched lines as they were.
 * Parse detects a byte-order mark or a legacy code page, turns the text into UTF-8 lines and
 * records each line's own line end; Serialize joins the lines back with those ends. Classify gives
 * each line a LineInfo holding its kind, lower-cased name and value span. A lazily rebuilt index
 * maps the first section of each name, and its first key of each name, to line numbers. Set and
 * EraseSection change lines_ and info_ together, then either patch the index or mark it stale for
 * EnsureIndex.
 */
#include "settings/ini_document.h"

#include "legacy_text.h"

#include <platform/text.h>

#include <algorithm>
#include <atomic>

namespace settings {
namespace {

// Lines looked at by every document of the process (see LinesVisited()).
std::atomic<std::uint64_t> g_linesVisited{0};

void Visited(std::size_t lines) {
    // Relaxed order is enough because the count is only a running tally read through LinesVisited.
    g_linesVisited.fetch_add(lines, std::memory_order_relaxed);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

size_t SkipBlanks(const std::string& s, size_t p, size_t end) {
    while (p < end && IsBlank(s[p]))
        ++p;
    return p;
}

size_t TrimEnd(const std::string& s, size_t begin, size_t end) {
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return end;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Strips one pair of matching quotes, so "a b" in double quotes reads as a b. Mismatched quotes
// such as "a' are kept as written.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Both names arrive lower-cased, so [Main] Port maps to "main\nport".
std::string IndexKey(const std::string& foldedSection, const std::string& foldedKey) {
    // A line break can be part of neither name, so it separates them without ambiguity.
    std::string k = foldedSection;
    k += '\n';
    k += foldedKey;
    return k;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // A stray odd byte at the end cannot be a character; it is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        // Each byte pair forms one UTF-16 unit, so bytes 0x41 0x00 give U+0041 in little-endian
        // order.
        units.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    return platform::Utf16ToUtf8(units);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string QuoteIniValue(std::string_view value) {
    // Quotes only when reading the value back would change it. Classify trims blanks at either
    // end, and Unquote strips a matching pair of quotes. So " a" is stored as "\" a\"", and 'x'
    // with single quotes is stored inside double quotes so that it reads back as 'x'.
    bool needsQuotes =
        !value.empty() &&
        (IsBlank(value.front()) || IsBlank(value.back()) ||
         (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
    std::string out;
    if (needsQuotes) {
        out.reserve(value.size() + 2);
        out += '"';
        out += value;
        out += '"';
    } else {
        out = value;
    }
    return out;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    std::string text;
    auto startsWith = [&](std::string_view prefix) {
        return bytes.substr(0, prefix.size()) == prefix;
    };
    // The UTF-8 mark is dropped from the text and recorded in encoding_, so Serialize can put it
    // back.
    if (startsWith("\xEF\xBB\xBF")) {
        doc.encoding_ = Encoding::Utf8Bom;
        text = bytes.substr(3);
    } else if (startsWith("\xFF\xFE")) {
        doc.encoding_ = Encoding::Utf16Le;
        text = DecodeUtf16(bytes.substr(2), false);
    } else if (startsWith("\xFE\xFF")) {
        doc.encoding_ = Encoding::Utf16Be;
        text = DecodeUtf16(bytes.substr(2), true);
    } else {
        // The document is marked Legacy only when DecodeUnmarkedText reports a conversion;
        // otherwise encoding_ keeps its initial value.
        detail::UnmarkedText decoded = detail::DecodeUnmarkedText(bytes);
        text = std::move(decoded.text);
        if (decoded.converted)
            doc.encoding_ = Encoding::Legacy;
    }

    // A second byte-order mark (files converted twice) is not text either; left in place it
    // would hide the first line's section header and come back as a first mark on saving.
    while (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);

    size_t firstLf = text.find('\n');
    // The file's line-end style comes from its first line alone, so "a\r\nb\n" counts as CRLF.
    doc.crlf_ = firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r';
    std::vector<Eol> eols;
    size_t pos = 0;
    // Splits at each LF and drops a CR just before it, so "a\r\nb" gives "a" (CrLf) and "b"
    // (None). A final LF adds no empty line, and empty text gives no lines.
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string::npos ? text.size() : lf;
        bool cr = end > pos && text[end - 1] == '\r';
        size_t cut = cr ? end - 1 : end;
        doc.lines_.emplace_back(text, pos, cut - pos);
        eols.push_back(lf == std::string::npos ? Eol::None : cr ? Eol::CrLf : Eol::Lf);
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    doc.ClassifyAll();
    // The line ends are stored only after ClassifyAll, because it rebuilds info_ from scratch.
    for (size_t i = 0; i < eols.size(); ++i)
        doc.info_[i].eol = eols[i];
    return doc;
}

std::string IniDocument::Serialize() const {
    std::string out;
    const char* fileEol = crlf_ ? "\r\n" : "\n";
    // Only a UTF-8 mark is written back; the lines are written as the UTF-8 text they are held in.
    if (encoding_ == Encoding::Utf8Bom)
        out += "\xEF\xBB\xBF";
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        switch (info_[i].eol) {
            case Eol::CrLf:
                out += "\r\n";
                break;
            case Eol::Lf:
                out += '\n';
                break;
            case Eol::None:
                // Only the file's last line can lack a line end; once lines follow it, it ends.
                if (i + 1 < lines_.size())
                    out += fileEol;
                break;
            case Eol::Default:
                out += fileEol;
                break;
        }
    }
    return out;
}

IniDocument::LineInfo IniDocument::Classify(const std::string& line) const {
    LineInfo info;
    // A blank line, or one whose first non-blank character is ';', keeps the default LineInfo, so
    // lookups pass over it.
    size_t p = SkipBlanks(line, 0, line.size());
    if (p == line.size() || line[p] == ';')
        return info;
    if (line[p] == '[') {
        // The last ']' closes the name, so "[a]b]" names section "a]b" and "[ main ] x" names
        // "main".
        size_t close = line.rfind(']');
        if (close == std::string::npos || close <= p)
            return info;
        size_t b = SkipBlanks(line, p + 1, close);
        size_t e = TrimEnd(line, b, close);
        info.kind = Kind::Section;
        info.folded = platform::LowerKey(std::string_view(line).substr(b, e - b));
        return info;
    }
    // The key is everything before the first '=', trimmed. " Port = 5 " gives key "port" and value
    // span "5", and "a=b=c" has value "b=c". A line like "=5" has no key.
    size_t eq = line.find('=', p);
    if (eq == std::string::npos)
        return info;  // no '=': not a key, kept as it is
    size_t keyEnd = TrimEnd(line, p, eq);
    if (keyEnd == p)
        return info;
    info.kind = Kind::Key;
    info.folded = platform::LowerKey(std::string_view(line).substr(p, keyEnd - p));
    info.valueBegin = SkipBlanks(line, eq + 1, line.size());
    info.valueEnd = TrimEnd(line, info.valueBegin, line.size());
    return info;
}

std::uint64_t IniDocument::LinesVisited() {
    return g_linesVisited.load(std::memory_order_relaxed);
}

void IniDocument::ClassifyAll() {
    Visited(lines_.size());
    info_.clear();
    info_.reserve(lines_.size());
    for (const auto& line : lines_)
        info_.push_back(Classify(line));
    indexStale_ = true;
}

void IniDocument::EnsureIndex() const {
    if (!indexStale_)
        return;
    Visited(info_.size());
    index_.clear();
    sections_.clear();
    std::string current;
    bool inSection = false;
    bool currentIsFirst = false;
    // Keys that come before any header, or that sit in a repeated section, are never indexed and
    // so are never found.
    for (size_t i = 0; i < info_.size(); ++i) {
        const LineInfo& li = info_[i];
        if (li.kind == Kind::Section) {
            current = li.folded;
            inSection = true;
            currentIsFirst = sections_.emplace(li.folded, i).second;
        } else if (li.kind == Kind::Key && inSection && currentIsFirst) {
            // Only the first section of a name is read, and in it the first key of a name.
            index_.emplace(IndexKey(current, li.folded), i);
        }
    }
    indexStale_ = false;
}

size_t IniDocument::FindSection(const std::string& folded) const {
    EnsureIndex();
    auto it = sections_.find(folded);
    return it == sections_.end() ? std::string::npos : it->second;
}

// Returns the index of the next section header, or the line count when no header follows.
size_t IniDocument::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < info_.size() && info_[i].kind != Kind::Section)
        ++i;
    Visited(i - header);
    return i;
}

size_t IniDocument::FindKey(const std::string& foldedSection, const std::string& foldedKey) const {
    EnsureIndex();
    auto it = index_.find(IndexKey(foldedSection, foldedKey));
    return it == index_.end() ? std::string::npos : it->second;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
    size_t i = FindKey(platform::LowerKey(section), platform::LowerKey(key));
    if (i == std::string::npos)
        return std::nullopt;
    const LineInfo& li = info_[i];
    // The view points into the stored line, so a later Set or EraseSection can leave it dangling;
    // copy it before editing.
    return Unquote(std::string_view(lines_[i]).substr(li.valueBegin, li.valueEnd - li.valueBegin));
}

std::vector<IniDocument::Entry> IniDocument::Entries() const {
    Visited(lines_.size());
    std::vector<Entry> out;
    std::string section;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        const LineInfo& li = info_[i];
        if (li.kind == Kind::Section) {
            size_t open = SkipBlanks(line, 0, line.size());
            size_t close = line.rfind(']');
            size_t b = SkipBlanks(line, open + 1, close);
            // Section and key keep the letter case they are written with, unlike the folded names
            // in info_.
            section = line.substr(b, TrimEnd(line, b, close) - b);
            inSection = true;
        } else if (li.kind == Kind::Key && inSection) {
            size_t p = SkipBlanks(line, 0, line.size());
            size_t eq = line.find('=', p);
            std::string key = line.substr(p, TrimEnd(line, p, eq) - p);
            std::string value(
                Unquote(std::string_view(line).substr(li.valueBegin, li.valueEnd - li.valueBegin)));
            // True only for the line Find would return for this section and key. Duplicate keys
            // and keys of repeated sections are still listed, but flagged as not read.
            bool read = FindKey(platform::LowerKey(section), li.folded) == i;
            out.push_back({section, std::move(key), std::move(value), read});
        }
    }
    return out;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(platform::LowerKey(section)) != std::string::npos;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    auto trimmed = [](std::string_view s) {
        return !s.empty() && !IsBlank(s.front()) && !IsBlank(s.back());
    };
    // Refuses names that would not read back as the same line: blanks at either end would be
    // trimmed, ']' would close the header early, '=' would split the key, and a leading '[' or ';'
    // would turn the line into a header or a comment.
    if (!trimmed(section) || HasLineBreak(section) || section.find(']') != std::string_view::npos) {
        return false;
    }
    if (!trimmed(key) || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
        return false;
    }
    // A line break in a value would start a new line that the reader takes for a key or a
    // section of its own; such text can come from a user's entry, so it is flattened here.
    // Bytes that are not UTF-8 would make the saved file read as the legacy code page next
    // time, turning every other non-ASCII text in it into the wrong characters.
    std::string flat = detail::ToValidUtf8(value);
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    std::string encoded = QuoteIniValue(flat);

    std::string foldedSection = platform::LowerKey(section);
    std::string foldedKey = platform::LowerKey(key);
    size_t header = FindSection(foldedSection);
    // A new section is appended at the end, after one blank line when the last line has text.
    if (header == std::string::npos) {
        if (!lines_.empty() &&
            SkipBlanks(lines_.back(), 0, lines_.back().size()) != lines_.back().size()) {
            lines_.emplace_back();
        }
        // True exactly when the separator was just added, so info_ keeps one entry per line.
        if (lines_.size() > info_.size())
            info_.emplace_back();  // the blank separator
        lines_.push_back("[" + std::string(section) + "]");
        info_.push_back(Classify(lines_.back()));
        // Appending moves no line, so the index that FindSection just refreshed is patched in
        // place.
        sections_.emplace(foldedSection, lines_.size() - 1);
        lines_.push_back(std::string(key) + "=" + encoded);
        info_.push_back(Classify(lines_.back()));
        index_.emplace(IndexKey(foldedSection, foldedKey), lines_.size() - 1);
        return true;
    }
    size_t at = FindKey(foldedSection, foldedKey);
    if (at != std::string::npos) {
        LineInfo& li = info_[at];
        // Replaces only the value span, keeping the key's spelling, the blanks around '=' and the
        // line end. The info is classified again because the span's length changed.
        lines_[at].replace(li.valueBegin, li.valueEnd - li.valueBegin, encoded);
        Eol eol = li.eol;
        li = Classify(lines_[at]);
        li.eol = eol;
        return true;
    }
    size_t end = SectionEnd(header);
    size_t insertAfter = header;
    for (size_t i = header + 1; i < end; ++i) {
        if (info_[i].kind == Kind::Key)
            insertAfter = i;
    }
    size_t pos = insertAfter + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos),
                  std::string(key) + "=" + encoded);
    info_.insert(info_.begin() + static_cast<std::ptrdiff_t>(pos), Classify(lines_[pos]));
    if (pos + 1 == lines_.size()) {
        // Appended at the very end: no line moved, so the lookups only gain this key.
        index_.emplace(IndexKey(foldedSection, foldedKey), pos);
    } else {
        // Every line after pos moved down by one, so the stored line numbers past it are wrong
        // until EnsureIndex rebuilds them.
        indexStale_ = true;
    }
    return true;
}

bool IniDocument::EraseSection(std::string_view section) {
    std::string folded = platform::LowerKey(section);
    bool erased = false;
    size_t i = 0;
    // Removes every section of this name, duplicates included, each from its header up to the next
    // header. i is not advanced after an erase, because the next line has moved into position i.
    while (i < lines_.size()) {
        if (info_[i].kind == Kind::Section && info_[i].folded == folded) {
            size_t end = SectionEnd(i);
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                         lines_.begin() + static_cast<std::ptrdiff_t>(end));
            info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(i),
                        info_.begin() + static_cast<std::ptrdiff_t>(end));
            erased = true;
        } else {
            ++i;
        }
    }
    if (erased)
        indexStale_ = true;
    return erased;
}

}  // namespace settings
