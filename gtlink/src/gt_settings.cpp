/*
 * Reads and writes the driver's address and start-up flag in an INI file, and treats that file as
 * outside input. A file that does not read Ok under the 64 KiB limit yields the defaults, and a
 * stored address is kept only if it passes the length check and IsDottedIpv4. Saving first parses
 * the current file so that its other keys survive. It then sets both keys and writes the whole
 * document atomically.
 */
#include "gt_settings.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "settings/ini_document.h"

namespace gtlink {

namespace {

constexpr char kSection[] = "gtlink";
constexpr char kAddressKey[] = "ipaddr";
constexpr char kConnectKey[] = "connect_startup";
// The file holds two short values; anything larger is not ours.
constexpr std::int64_t kMaxFileBytes = 64 * 1024;

}  // namespace

bool IsDottedIpv4(std::string_view text) {
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        int value = 0;
        int digits = 0;
        // The loop stops at a fourth digit, so "0001" is rejected by digits > 3 and a long digit
        // run cannot overflow value; leading zeros within three digits, as in "010", pass.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        ++parts;
        if (parts == 4)
            break;
        if (i >= text.size() || text[i] != '.')
            return false;
        ++i;
    }
    return i == text.size();
}

std::filesystem::path DriverSettingsPath(const std::filesystem::path& folder) {
    return (folder.empty() ? platform::UserSettingsDir() : folder) / "gtlink.ini";
}

DriverSettings LoadDriverSettings(const std::filesystem::path& file) {
    DriverSettings out;
    std::string bytes;
    platform::FileStamp stamp;
    if (platform::ReadWholeFile(file, bytes, stamp, kMaxFileBytes) != platform::ReadStatus::Ok)
        return out;
    const settings::IniDocument doc = settings::IniDocument::Parse(bytes);
    const auto address = doc.Find(kSection, kAddressKey);
    // An address that fails either check leaves out.address empty rather than failing the whole
    // load.
    if (address && address->size() <= kMaxAddressText && IsDottedIpv4(*address))
        out.address = std::string(*address);
    const auto connect = doc.Find(kSection, kConnectKey);
    // Only the exact text 1 turns it on; "true" or "yes" read as false.
    out.connectAtStart = connect && *connect == "1";
    return out;
}

bool SaveDriverSettings(const std::filesystem::path& file, const DriverSettings& settings) {
    std::string bytes;
    platform::FileStamp stamp;
    settings::IniDocument doc;
    // An unreadable or missing file leaves an empty document, so saving still writes both keys.
    if (platform::ReadWholeFile(file, bytes, stamp, kMaxFileBytes) == platform::ReadStatus::Ok)
        doc = settings::IniDocument::Parse(bytes);
    // Cut to the same limit that LoadDriverSettings accepts.
    const std::string address = settings.address.substr(0, kMaxAddressText);
    if (!doc.Set(kSection, kAddressKey, address) ||
        !doc.Set(kSection, kConnectKey, settings.connectAtStart ? "1" : "0")) {
        return false;
    }
    std::error_code ec;
    // The error code is not checked; the write's result alone decides the return value.
    std::filesystem::create_directories(file.parent_path(), ec);
    return platform::WriteFileAtomically(file, doc.Serialize());
}

}  // namespace gtlink
