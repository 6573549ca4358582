// The INI reader on settings and language files written by hand: any bytes must parse without
// fault, every lookup must stay in bounds, and a value written into the document must read back
// the same, also after the document is saved and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini_document.h"
#include "settings/ini_file_base.h"

#include <platform/text.h>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The last bytes, when there are some, also serve as a value to write.
    std::string_view value = bytes.substr(size > 32 ? size - 32 : size);

    settings::IniDocument doc = settings::IniDocument::Parse(bytes);
    const char* sections[] = {"MAIN_SETTING", "COM_SETTING", "LANGUAGE", "0", "S"};
    const char* keys[] = {"USE_LOG", "TCP_IP", "PORT", "BODY_RATE_FR", "k"};
    for (const char* s : sections) {
        for (const char* k : keys) {
            if (auto v = doc.Find(s, k)) {
                (void)settings::ParseProfileInt(*v);
                unsigned char ip[4];
                (void)settings::DecodeStructValue(*v, ip, sizeof ip);
                double d;
                (void)settings::DecodeStructValue(*v, &d, sizeof d);
            }
        }
    }

    const std::string expected = [&] {
        std::string flat(value);
        for (char& c : flat) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        // Bytes that are not UTF-8 are written as U+FFFD, the way readers of the value see them.
        return platform::Utf16ToUtf8(platform::Utf8ToUtf16(flat));
    }();
    Require(doc.Set("COM_SETTING", "TCP_PORT", value));
    Require(doc.Set("FUZZ", "NEW_KEY", value));
    Require(doc.Find("com_setting", "tcp_port") == std::string_view(expected));
    doc.EraseSection("0");
    Require(!doc.HasSection("0"));

    settings::IniDocument again = settings::IniDocument::Parse(doc.Serialize());
    Require(again.Find("COM_SETTING", "TCP_PORT") == std::string_view(expected));
    Require(again.Find("fuzz", "new_key") == std::string_view(expected));
    Require(!again.HasSection("0"));
    return 0;
}
