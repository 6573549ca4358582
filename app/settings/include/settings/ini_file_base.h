#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct FileStamp;
}

namespace settings {

class IniDocument;

/// Longest settings-file path kept, in UTF-16 units (a 260-unit buffer with its terminator).
inline constexpr size_t kMaxIniPath = 259;

class CIniFileBase;

/// Records the file, section and key of every value read through any CIniFileBase while it
/// lives, so a check can hold the readers against the key table of `Setting.ini` (the table the
/// command-line editor validates with). At most one log at a time.
class KeyReadLog {
  public:
    /// How the value was read: as a decimal integer, as text, or in the structure encoding.
    enum class Kind { Int, Text, Struct };
    struct Read {
        std::u16string file;
        std::string section;
        std::string key;
        Kind kind;
    };
    KeyReadLog();
    ~KeyReadLog();
    KeyReadLog(const KeyReadLog&) = delete;
    KeyReadLog& operator=(const KeyReadLog&) = delete;
    /// The reads so far, in order (a key read twice appears twice).
    std::vector<Read> reads() const;

  private:
    friend class CIniFileBase;
    std::vector<Read> reads_;
};

/// Root of the settings-file classes.
class CFileBase {
  public:
    virtual ~CFileBase() = default;
};

/// One INI file, read and written as the Windows private-profile functions do.
///
/// Every operation goes to the file named by the path: reads see the file as it is on disk now
/// (a cached copy is reused while the file is unchanged), and each write replaces the file at
/// once, atomically. A WriteBatch groups many writes into one replacement. All operations
/// return 1 on success and 0 on failure. Section and key names are UTF-16 and compared without
/// regard to letter case. One process-wide lock serialises all settings-file access, so objects
/// on different threads that share a file never lose each other's writes.
class CIniFileBase : public CFileBase {
  public:
    CIniFileBase();
    ~CIniFileBase() override;
    CIniFileBase(const CIniFileBase&) = delete;
    CIniFileBase& operator=(const CIniFileBase&) = delete;

    /// Sets the file path; fails (and clears the path) when it is longer than kMaxIniPath.
    int SetPath(std::u16string_view path);
    /// Sets the file path from a file-system path.
    int SetFilePath(const std::filesystem::path& path);
    /// The file path (empty when none was set).
    const std::u16string& GetPath() const { return m_path; }

    /// Reads an integer. Fails without touching `out` when an argument is missing or the key
    /// is missing: the key is read with default 1 and with default 0 and counts as missing when
    /// the two differ. Otherwise reads it a third time, with `def`, into `out`. A present value
    /// that is not a number reads as 0.
    int ReadInt(const char16_t* section, const char16_t* key, int def, int* out);

    /// Copies the value, or `def` when the key is absent, into `buffer` (cut to size - 1 units,
    /// terminated). Fails when the resulting text is empty or an argument is missing.
    int ReadString(const char16_t* section, const char16_t* key, const char16_t* def,
                   char16_t* buffer, size_t size);

    /// Writes `value` as decimal text.
    int WriteInt(const char16_t* section, const char16_t* key, int value);

    /// Writes a text value.
    int WriteString(const char16_t* section, const char16_t* key, const char16_t* value);

    /// Reads a structure value: `size` bytes as upper-case hex digit pairs followed by the
    /// checksum byte (sum of the bytes modulo 256). A missing key, a wrong length, a non-hex
    /// digit or a wrong checksum all fail and leave `data` untouched.
    int ReadStruct(const char16_t* section, const char16_t* key, void* data, size_t size);

    /// Writes `size` bytes in the structure encoding.
    int WriteStruct(const char16_t* section, const char16_t* key, const void* data, size_t size);

    /// Removes the whole section (every section of that name). Succeeds when it is gone
    /// afterwards, also when there was none.
    int EraseSection(const char16_t* section);

    /// 1 when the section exists in the file.
    int HasSection(const char16_t* section);

    /// Groups the writes made through one object while it lives: the file is replaced once, by
    /// Commit(). Without Commit() (an early return after a failed write) nothing is written.
    /// Holds the process-wide settings lock for its lifetime.
    class WriteBatch {
      public:
        explicit WriteBatch(CIniFileBase& file);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        /// Writes the file if anything changed; 1 on success.
        int Commit();

      private:
        CIniFileBase& m_file;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_done = false;
    };

  protected:
    /// Reads a string value as UTF-16 without a length cut; false when missing.
    bool ReadRaw(const char16_t* section, const char16_t* key, std::u16string& out);
    /// Reads an integer key, keeping `field` when the key is missing.
    void ReadIntOr(const char16_t* section, const char16_t* key, std::int32_t& field);

  private:
    enum class State { Unknown, Ok, Missing, Unreadable };

    /// Brings the cached document up to date with the file. Caller holds the lock.
    void Refresh();
    /// Tells the KeyReadLog, if one lives, of a read. Caller holds the lock.
    void NoteRead(const char16_t* section, const char16_t* key, KeyReadLog::Kind kind) const;
    /// Applies one change to the document and, outside a batch, writes the file.
    int Modify(bool (*change)(IniDocument&, const void*), const void* arg);
    bool Flush();
    std::filesystem::path FsPath() const;

    std::u16string m_path;
    std::unique_ptr<IniDocument> m_doc;
    std::unique_ptr<platform::FileStamp> m_stamp;
    State m_state = State::Unknown;
    uint64_t m_generation = 0;  ///< process-wide write count when the copy was taken
    int m_batchDepth = 0;
    bool m_dirty = false;
};

/// Encodes bytes as the structure text: two upper-case hex digits per byte, then the checksum.
std::string EncodeStructValue(const void* data, size_t size);

/// Decodes structure text into exactly `size` bytes; false for a wrong length, a non-hex digit
/// or a wrong checksum.
bool DecodeStructValue(std::string_view text, void* data, size_t size);

/// Parses an integer as the profile functions do: leading blanks, an optional sign, decimal
/// digits up to the first other character; no digits reads 0. Wraps modulo 2^32, so a value
/// written as unsigned 32-bit text reads back as the same bits.
int ParseProfileInt(std::string_view text);

}  // namespace settings
