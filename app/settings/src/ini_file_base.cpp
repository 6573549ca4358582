#include "settings/ini_file_base.h"

#include "settings/ini_document.h"

#include <platform/files.h>
#include <platform/text.h>

#include <cstring>

namespace settings {
namespace {

/// Largest settings file read. Real files are a few hundred kilobytes at most; a bigger one is
/// not a settings file, and reading it whole could exhaust memory.
constexpr int64_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

/// One lock for every settings file of the process: the profile functions this layer stands in
/// for serialise the use of a file, and two objects on the same file must not interleave a
/// read-modify-write.
std::recursive_mutex& SettingsLock() {
    static std::recursive_mutex lock;
    return lock;
}

/// Counts the settings files this process has replaced; guarded by SettingsLock(). A cached
/// copy taken before another object's write is read again even when the file's stamp looks
/// the same: file times have the kernel's coarse resolution, and a replaced file's inode
/// number can be handed to the next replacement.
uint64_t g_writeGeneration = 0;

std::string Utf8(const char16_t* s) {
    return platform::Utf16ToUtf8(std::u16string_view(s));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

struct SetArgs {
    std::string section, key, value;
};

/// The log reads are noted into; guarded by SettingsLock().
KeyReadLog* gKeyReadLog = nullptr;

}  // namespace

KeyReadLog::KeyReadLog() {
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    gKeyReadLog = this;
}

KeyReadLog::~KeyReadLog() {
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    if (gKeyReadLog == this)
        gKeyReadLog = nullptr;
}

std::vector<KeyReadLog::Read> KeyReadLog::reads() const {
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    return reads_;
}

void CIniFileBase::NoteRead(const char16_t* section, const char16_t* key,
                            KeyReadLog::Kind kind) const {
    if (gKeyReadLog != nullptr)
        gKeyReadLog->reads_.push_back({m_path, Utf8(section), Utf8(key), kind});
}

std::string EncodeStructValue(const void* data, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size * 2 + 2);
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
        sum += bytes[i];
    }
    out += kHex[(sum >> 4) & 0x0F];
    out += kHex[sum & 0x0F];
    return out;
}

bool DecodeStructValue(std::string_view text, void* data, size_t size) {
    if (text.size() != size * 2 + 2)
        return false;
    std::string decoded(size + 1, '\0');
    for (size_t i = 0; i <= size; ++i) {
        int hi = HexDigit(text[2 * i]);
        int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        decoded[i] = static_cast<char>((hi << 4) | lo);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned char>(decoded[i]);
    if ((sum & 0xFF) != static_cast<unsigned char>(decoded[size]))
        return false;
    if (size > 0)
        std::memcpy(data, decoded.data(), size);
    return true;
}

int ParseProfileInt(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    uint32_t value = 0;  // unsigned: overlong numbers wrap instead of overflowing
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10u + static_cast<uint32_t>(text[p] - '0');
        ++p;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

CIniFileBase::CIniFileBase()
    : m_doc(std::make_unique<IniDocument>()), m_stamp(std::make_unique<platform::FileStamp>()) {}

CIniFileBase::~CIniFileBase() = default;

int CIniFileBase::SetPath(std::u16string_view path) {
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    m_state = State::Unknown;
    m_dirty = false;
    if (path.size() > kMaxIniPath) {
        m_path.clear();
        return 0;
    }
    m_path = path;
    return 1;
}

int CIniFileBase::SetFilePath(const std::filesystem::path& path) {
    return SetPath(std::u16string_view(platform::Utf8ToUtf16(path.string())));
}

std::filesystem::path CIniFileBase::FsPath() const {
    return std::filesystem::path(platform::Utf16ToUtf8(m_path));
}

void CIniFileBase::Refresh() {
    // Inside a batch the document holds writes not yet on disk; the lock keeps others out.
    if (m_batchDepth > 0 && m_state != State::Unknown)
        return;
    if (m_path.empty()) {
        *m_doc = IniDocument();
        m_state = State::Unreadable;
        return;
    }
    platform::FileStamp now = platform::StampOf(FsPath());
    bool noneWritten = m_generation == g_writeGeneration;
    if (m_state == State::Ok && noneWritten && now == *m_stamp)
        return;
    if (m_state == State::Missing && noneWritten && !now.exists)
        return;
    m_generation = g_writeGeneration;
    std::string bytes;
    switch (platform::ReadWholeFile(FsPath(), bytes, *m_stamp, kMaxSettingsFileBytes)) {
        case platform::ReadStatus::Ok:
            *m_doc = IniDocument::Parse(bytes);
            m_state = State::Ok;
            break;
        case platform::ReadStatus::Missing:
            *m_doc = IniDocument();
            m_state = State::Missing;
            break;
        case platform::ReadStatus::Unreadable:
            *m_doc = IniDocument();
            m_state = State::Unreadable;
            break;
    }
}

bool CIniFileBase::ReadRaw(const char16_t* section, const char16_t* key, std::u16string& out) {
    if (section == nullptr || key == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    NoteRead(section, key, KeyReadLog::Kind::Text);
    Refresh();
    auto value = m_doc->Find(Utf8(section), Utf8(key));
    if (!value)
        return false;
    out = platform::Utf8ToUtf16(*value);
    return true;
}

int CIniFileBase::ReadInt(const char16_t* section, const char16_t* key, int def, int* out) {
    if (section == nullptr || key == nullptr || out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    NoteRead(section, key, KeyReadLog::Kind::Int);
    Refresh();
    // The profile rule: an absent key and a present but empty value both give the default, so
    // reading with two different defaults tells whether there is a number to read.
    auto readWithDefault = [&](int d) {
        auto value = m_doc->Find(Utf8(section), Utf8(key));
        if (!value || value->empty())
            return d;
        return ParseProfileInt(*value);
    };
    if (readWithDefault(1) != readWithDefault(0))
        return 0;
    *out = readWithDefault(def);
    return 1;
}

void CIniFileBase::ReadIntOr(const char16_t* section, const char16_t* key, std::int32_t& field) {
    int v = 0;
    if (ReadInt(section, key, 0, &v))
        field = v;
}

int CIniFileBase::ReadString(const char16_t* section, const char16_t* key, const char16_t* def,
                             char16_t* buffer, size_t size) {
    if (section == nullptr || key == nullptr || buffer == nullptr || size == 0)
        return 0;
    std::u16string value;
    if (!ReadRaw(section, key, value))
        value = def != nullptr ? def : u"";
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    // Do not leave half of a surrogate pair at the cut.
    if (n > 0 && n < value.size() && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF)
        --n;
    std::memcpy(buffer, value.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return n > 0 ? 1 : 0;
}

int CIniFileBase::Modify(bool (*change)(IniDocument&, const void*), const void* arg) {
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    Refresh();
    // A file that exists but cannot be read must not be replaced by what little we know of it.
    if (m_state == State::Unreadable)
        return 0;
    IniDocument before;
    if (m_batchDepth == 0)
        before = *m_doc;
    if (!change(*m_doc, arg))
        return 0;
    m_dirty = true;
    if (m_batchDepth > 0)
        return 1;
    if (Flush())
        return 1;
    *m_doc = std::move(before);
    return 0;
}

bool CIniFileBase::Flush() {
    if (!m_dirty)
        return true;
    m_dirty = false;
    if (!platform::WriteFileAtomically(FsPath(), m_doc->Serialize())) {
        m_state = State::Unknown;  // re-read the file as it is on the next access
        return false;
    }
    *m_stamp = platform::StampOf(FsPath());
    m_state = m_stamp->exists ? State::Ok : State::Unknown;
    m_generation = ++g_writeGeneration;  // this copy is current; every other one is not
    return true;
}

int CIniFileBase::WriteString(const char16_t* section, const char16_t* key, const char16_t* value) {
    if (section == nullptr || key == nullptr || value == nullptr)
        return 0;
    SetArgs args{Utf8(section), Utf8(key), Utf8(value)};
    return Modify(
        [](IniDocument& doc, const void* a) {
            const auto& s = *static_cast<const SetArgs*>(a);
            return doc.Set(s.section, s.key, s.value);
        },
        &args);
}

int CIniFileBase::WriteInt(const char16_t* section, const char16_t* key, int value) {
    std::u16string text = platform::Utf8ToUtf16(std::to_string(value));
    return WriteString(section, key, text.c_str());
}

int CIniFileBase::ReadStruct(const char16_t* section, const char16_t* key, void* data,
                             size_t size) {
    if (section == nullptr || key == nullptr || data == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    NoteRead(section, key, KeyReadLog::Kind::Struct);
    Refresh();
    auto value = m_doc->Find(Utf8(section), Utf8(key));
    return value && DecodeStructValue(*value, data, size) ? 1 : 0;
}

int CIniFileBase::WriteStruct(const char16_t* section, const char16_t* key, const void* data,
                              size_t size) {
    if (section == nullptr || key == nullptr || data == nullptr)
        return 0;
    SetArgs args{Utf8(section), Utf8(key), EncodeStructValue(data, size)};
    return Modify(
        [](IniDocument& doc, const void* a) {
            const auto& s = *static_cast<const SetArgs*>(a);
            return doc.Set(s.section, s.key, s.value);
        },
        &args);
}

int CIniFileBase::EraseSection(const char16_t* section) {
    if (section == nullptr)
        return 0;
    std::string name = Utf8(section);
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    Refresh();
    if (!m_doc->HasSection(name))
        return m_state == State::Unreadable ? 0 : 1;
    return Modify(
        [](IniDocument& doc, const void* a) {
            return doc.EraseSection(*static_cast<const std::string*>(a));
        },
        &name);
}

int CIniFileBase::HasSection(const char16_t* section) {
    if (section == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(SettingsLock());
    Refresh();
    return m_doc->HasSection(Utf8(section)) ? 1 : 0;
}

CIniFileBase::WriteBatch::WriteBatch(CIniFileBase& file) : m_file(file), m_lock(SettingsLock()) {
    m_file.Refresh();
    ++m_file.m_batchDepth;
}

CIniFileBase::WriteBatch::~WriteBatch() {
    if (--m_file.m_batchDepth == 0 && !m_done && m_file.m_dirty) {
        // Abandoned: drop the unsaved changes so later reads see the file as it is.
        m_file.m_dirty = false;
        m_file.m_state = State::Unknown;
    }
}

int CIniFileBase::WriteBatch::Commit() {
    m_done = true;
    if (m_file.m_batchDepth > 1)
        return 1;  // the outermost batch writes
    return m_file.Flush() ? 1 : 0;
}

}  // namespace settings
