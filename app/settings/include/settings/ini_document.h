#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace settings {

/// One INI file held as its lines, in memory.
///
/// The dialect is the one of the Windows private-profile functions, which the settings files
/// were written with: `[section]` headers, `key=value` lines, section and key names compared
/// without regard to letter case (ASCII and Latin-1 letters), blanks around names and values
/// ignored, one pair of matching quotes around a value removed. The first section of a name and
/// the first key of a name inside it win. Every line that is not understood (comments, lines
/// without `=`, text before the first section, undecodable bytes) is kept exactly as it was, so
/// a save changes only the values that were written.
///
/// Text is UTF-8 inside; Parse() accepts UTF-8 with or without BOM, UTF-16 with BOM, and text
/// without BOM in the legacy Windows code page (see legacy_text.h) when it is not UTF-8.
class IniDocument {
  public:
    /// How the file was encoded when it was read; Serialize() keeps the line-end style and a
    /// UTF-8 BOM, and writes UTF-8 in every case. `Legacy`: no BOM and not UTF-8, decoded (at
    /// least in part) from the legacy code page; it is written back as UTF-8 without BOM.
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Legacy };

    IniDocument() = default;

    /// Parses the raw bytes of a file. Never fails: bytes undecodable in every encoding read as
    /// U+FFFD (after a UTF-8 BOM, or without a legacy code page converter, they stay in their
    /// lines as they were).
    static IniDocument Parse(std::string_view bytes);

    /// The file text to write: UTF-8 (with BOM only when the file had a UTF-8 BOM). Every line
    /// read from the file keeps its own line end (CRLF, LF, or none for an unended last line);
    /// added lines take the line end of the file's first line (LF for a new file).
    std::string Serialize() const;

    /// The value of `key` in `section` (UTF-8 names), trimmed and without surrounding quotes;
    /// nothing when the section or the key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    /// True when a section of that name exists (it may be empty).
    bool HasSection(std::string_view section) const;

    /// Sets `key` in `section`: replaces the value of an existing key in place (keeping the
    /// key's spelling and the blanks around it), or adds `key=value` after the last key of the
    /// section, or adds the section at the end. Fails (false) for names that cannot be written
    /// as one line: a section with `]` or a line break, a key with `=` or a line break, an
    /// empty name. Line breaks inside `value` become blanks so that a value can never add lines,
    /// and ill-formed UTF-8 in it becomes U+FFFD so the saved file stays UTF-8.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    /// Removes every section of that name with all its lines. False when there was none.
    bool EraseSection(std::string_view section);

    /// One `key=value` line inside a section, with the names as spelt in the file.
    struct Entry {
        std::string section;
        std::string key;
        std::string value;  ///< trimmed and without surrounding quotes
        bool read = true;   ///< false for a later duplicate section or key, which is never read
    };
    /// Every key line in file order, duplicates included (for checks of hand-edited files).
    std::vector<Entry> Entries() const;

    Encoding encoding() const { return encoding_; }

    /// Lines looked at so far by every document of this process: classified, indexed, scanned
    /// for a section's end, listed. Tests and benches compare it across file sizes to check
    /// that reading a file and looking values up stay linear in its size.
    static std::uint64_t LinesVisited();
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    enum class Kind { Other, Section, Key };
    /// How a line ended in the file; Default for lines added since (the file's style).
    enum class Eol { Default, Lf, CrLf, None };
    struct LineInfo {
        Kind kind = Kind::Other;
        Eol eol = Eol::Default;
        std::string folded;     ///< folded section or key name
        size_t valueBegin = 0;  ///< byte range of the value text (quotes included)
        size_t valueEnd = 0;
    };

    /// Classifies every line afresh (after parsing).
    void ClassifyAll();
    /// Rebuilds the name lookups from the line classes when lines were removed or inserted
    /// before the end; appends keep them up to date without a rebuild.
    void EnsureIndex() const;
    LineInfo Classify(const std::string& line) const;
    /// Index of the first section header of that folded name, or npos.
    size_t FindSection(const std::string& folded) const;
    /// Index one past the last line that belongs to the section whose header is at `header`.
    size_t SectionEnd(size_t header) const;
    /// Line index of the key in the first section of that name, or npos.
    size_t FindKey(const std::string& foldedSection, const std::string& foldedKey) const;

    std::vector<std::string> lines_;
    std::vector<LineInfo> info_;
    mutable std::unordered_map<std::string, size_t> sections_;  ///< name -> first header line
    mutable std::unordered_map<std::string, size_t> index_;     ///< section + key -> key line
    mutable bool indexStale_ = true;
    Encoding encoding_ = Encoding::Utf8;
    bool crlf_ = false;  ///< line end of added lines
};

/// Encodes a value so that reading it back gives the same text: values with blanks at either
/// end, or that start and end with the same quote character, are written in double quotes.
std::string QuoteIniValue(std::string_view value);

}  // namespace settings
