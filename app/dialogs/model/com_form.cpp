/*
 * Turns a stored communication record into the dialog's control state and back. LoadComForm fills
 * a ComForm from a ComSetting. EnablingFor works out the active controls from that form and the
 * loaded drivers. CheckComForm parses and range-checks the enabled edits into ComNumbers, and
 * ApplyComForm writes the form and those numbers into the record, so on OK the order is
 * EnablingFor, CheckComForm, then ApplyComForm only while the action is still Write. Helpers build
 * the COM port combo texts, format and parse dotted IPv4 addresses with the first octet in the
 * high byte, build IP search rows and read the adapter list from an AdapterSource.
 */
#include "com_form.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "dialog_texts.h"
#include "platform/serial_port.h"

namespace dialogs {
namespace {

// Widens one byte to one UTF-16 code unit, which keeps the characters only for ASCII text such as
// the digits and labels built in this file.
std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Number(long long value) {
    return Ascii(std::to_string(value));
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Strips only spaces and tabs from both ends, so u" 12\t" becomes u"12" while other whitespace
// stays and makes the parse fail.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whole number without sign limits: digits only, at most 9 of them so the value cannot
// overflow before the range check.
std::optional<long long> ParseWhole(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // A lone sign leaves nothing and is refused. Leading zeros count toward the nine digits, so
    // "0000000001" is refused even though its value is 1.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    // "-0" and "+0" both give 0.
    return negative ? -value : value;
}

std::u16string DeviceName(const ComSetting& setting) {
    const char16_t* begin = setting.ECAT_DEVICE_NAME;
    // The copy stops at the first terminator, or at the end of the fixed field when a record holds
    // none, so the string length is always bounded by the field.
    const char16_t* end = std::find(begin, begin + kEcatDeviceNameChars, u'\0');
    return std::u16string(begin, end);
}

}  // namespace

// Mirrors the enum values, and ApplyComForm stores the enum value back. An unknown stored type
// such as 4 or -1 therefore loads as Serial and is written back as 0 on OK.
ComTransport TransportFromStored(std::int32_t type) {
    switch (type) {
        case 1:
            return ComTransport::Tcp;
        case 2:
            return ComTransport::EtherCat;
        case 3:
            return ComTransport::Motionnet;
        default:
            return ComTransport::Serial;
    }
}

std::u16string ComPortItemText(const settings::CIniFileLang* lang, int item) {
    // Item 0, and any negative item, shows the language table's automatic-search text.
    if (item <= 0)
        return LangText(lang, settings::LangId::DLG_COM_IN_AUTO_SEARCH);
    return Ascii(platform::SerialPortDisplayName(item));
}

// The port list is read once. Item n is paired with the (n-1)th candidate path, so with two paths
// item 1 reads "COM1 (first path)" and item 3 reads plain "COM3".
std::vector<std::u16string> ComPortItemTexts(const settings::CIniFileLang* lang) {
    const std::vector<std::string> paths = platform::SerialPortCandidates();
    std::vector<std::u16string> texts;
    texts.reserve(kComPortItemCount);
    texts.push_back(ComPortItemText(lang, 0));
    for (int item = 1; item < kComPortItemCount; ++item) {
        std::string text = "COM" + std::to_string(item);
        if (static_cast<size_t>(item) <= paths.size())
            text += " (" + paths[static_cast<size_t>(item) - 1] + ")";
        texts.push_back(Ascii(text));
    }
    return texts;
}

ComForm LoadComForm(const ComSetting& setting) {
    ComForm form;
    form.transport = TransportFromStored(setting.TYPE);
    form.portItem = setting.PORT;  // one byte: always an item of the combo
    form.tcpAutoSearch = setting.TCP_AUTO_SEARCH != 0;
    form.ecatAutoSearch = setting.ECAT_AUTO_SEARCH != 0;
    form.ecatCheckSlave = setting.ECAT_CHECK_SLAVE != 0;
    form.ecatSafeMode = setting.ECAT_SAFE_MODE != 0;
    form.mnetCheckSlave = setting.MNET_CHECK_SLAVE != 0;
    form.tcpIp = setting.TCP_IP;
    // Numbers become decimal text so that CheckComForm can parse the edits back the same way
    // whether or not the user touched them.
    form.tcpPort = Number(setting.TCP_PORT);
    form.ecatSlaveCount = Number(setting.ECAT_SLAVE_CNT);
    form.ecatDeviceName = DeviceName(setting);
    form.mnetLineNo = Number(setting.MNET_LINE_NO);
    form.mnetSlaveCount = Number(setting.MNET_SLAVE_CNT);
    return form;
}

// Starts from the defaults, where only the two radio buttons are on, and lets the transport switch
// enable its own group. The driver tests run afterwards and override it: a stored EtherCAT type
// without its driver gets ecatChecks set and then cleared, its radio disabled and the notice
// shown.
ComEnabling EnablingFor(const ComForm& form, bool ecatDriverLoaded, bool mnetDriverLoaded) {
    ComEnabling on;
    switch (form.transport) {
        case ComTransport::Serial:
            on.comPort = true;
            break;
        case ComTransport::Tcp:
            on.tcpAutoSearch = true;
            // The manual server controls are usable only while automatic search is unchecked.
            on.tcpManual = !form.tcpAutoSearch;
            break;
        case ComTransport::EtherCat:
            on.ecatChecks = true;
            on.ecatDevice = !form.ecatAutoSearch;
            on.ecatSlaveCount = form.ecatCheckSlave;
            break;
        case ComTransport::Motionnet:
            on.mnetLine = true;
            on.mnetSlaveCount = form.mnetCheckSlave;
            break;
    }
    if (!ecatDriverLoaded) {
        on.ecatRadio = on.ecatChecks = on.ecatDevice = on.ecatSlaveCount = false;
        on.ecatNotice = true;
    }
    if (!mnetDriverLoaded) {
        on.mnetRadio = on.mnetLine = on.mnetSlaveCount = false;
        on.mnetNotice = true;
    }
    return on;
}

std::optional<int> ParseRangedInt(std::u16string_view text, int min, int max) {
    // Bounds are compared as long long after ParseWhole has capped the input at nine digits, so
    // nothing wraps before the check. For example, " 70000 " against 0..65535 yields nothing.
    const std::optional<long long> value = ParseWhole(Trim(text));
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return static_cast<int>(*value);
}

ComOkCheck CheckComForm(const ComForm& form, const ComEnabling& enabling,
                        const ComSetting& stored) {
    ComOkCheck check;
    // A typed combo text that matches no item (portItem -1) makes OK do nothing, with no message
    // and no numbers filled.
    if (form.portItem < 0 || form.portItem >= kComPortItemCount) {
        check.action = ComOkAction::Ignore;
        return check;
    }
    // Holds references to the form's text and to the slots in check.numbers, so the loop writes
    // each result straight into the check it returns. The array lives only inside this call.
    struct Edit {
        bool enabled;
        const std::u16string& text;
        int min;
        int max;
        std::int32_t stored;
        std::int32_t& out;
    };
    const std::array<Edit, 4> edits{{
        {enabling.tcpManual, form.tcpPort, kTcpPortMin, kTcpPortMax, stored.TCP_PORT,
         check.numbers.tcpPort},
        {enabling.ecatSlaveCount, form.ecatSlaveCount, kSlaveCountMin, kSlaveCountMax,
         stored.ECAT_SLAVE_CNT, check.numbers.ecatSlaveCount},
        {enabling.mnetLine, form.mnetLineNo, kLineNoMin, kLineNoMax, stored.MNET_LINE_NO,
         check.numbers.mnetLineNo},
        {enabling.mnetSlaveCount, form.mnetSlaveCount, kSlaveCountMin, kSlaveCountMax,
         stored.MNET_SLAVE_CNT, check.numbers.mnetSlaveCount},
    }};
    // The array order decides which message appears when several edits are wrong: TCP port,
    // EtherCAT slave count, Motionnet line, Motionnet slave count. The first failure returns at
    // once and leaves the later numbers at zero.
    for (const Edit& edit : edits) {
        if (!edit.enabled) {
            // A disabled edit passes the stored value through without a range check.
            edit.out = edit.stored;
            continue;
        }
        const std::optional<int> value = ParseRangedInt(edit.text, edit.min, edit.max);
        if (!value) {
            check.action = ComOkAction::Refuse;
            check.message = RangeMessage(edit.min, edit.max);
            return check;
        }
        edit.out = *value;
    }
    // Runs only after every number has passed, so a refused name still comes with filled numbers.
    // It is checked only while the device edit is enabled.
    if (enabling.ecatDevice && form.ecatDeviceName.size() > kMaxDeviceNameLength) {
        check.action = ComOkAction::Refuse;
        check.message =
            TooLongMessage(u"The device name", kMaxDeviceNameLength, form.ecatDeviceName.size());
    }
    return check;
}

void ApplyComForm(const ComForm& form, const ComNumbers& numbers, ComSetting& setting) {
    setting.TYPE = static_cast<std::int32_t>(form.transport);
    // After CheckComForm the item is 0..255, so the mask keeps it unchanged.
    setting.PORT = static_cast<std::uint8_t>(form.portItem & 0xFF);
    setting.TCP_AUTO_SEARCH = form.tcpAutoSearch ? 1 : 0;
    setting.ECAT_AUTO_SEARCH = form.ecatAutoSearch ? 1 : 0;
    setting.ECAT_CHECK_SLAVE = form.ecatCheckSlave ? 1 : 0;
    setting.ECAT_SAFE_MODE = form.ecatSafeMode ? 1 : 0;
    setting.MNET_CHECK_SLAVE = form.mnetCheckSlave ? 1 : 0;
    setting.TCP_IP = form.tcpIp;
    setting.TCP_PORT = numbers.tcpPort;
    setting.ECAT_SLAVE_CNT = numbers.ecatSlaveCount;
    setting.MNET_LINE_NO = numbers.mnetLineNo;
    setting.MNET_SLAVE_CNT = numbers.mnetSlaveCount;
    // A name that does not fit was refused by CheckComForm (a disabled edit still holds the
    // stored name, which fits); the rest of the field is zeroed so no old text trails it.
    const size_t length = std::min(form.ecatDeviceName.size(), kMaxDeviceNameLength);
    // Zeroing first and copying at most kMaxDeviceNameLength characters afterwards leaves the last
    // element of the field as a terminator.
    std::fill(std::begin(setting.ECAT_DEVICE_NAME), std::end(setting.ECAT_DEVICE_NAME), u'\0');
    std::copy_n(form.ecatDeviceName.data(), length, setting.ECAT_DEVICE_NAME);
}

std::u16string FormatIpv4(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
    return Ascii(text);
}

std::optional<std::uint32_t> ParseIpv4(std::u16string_view text) {
    text = Trim(text);
    std::uint32_t address = 0;
    for (int octet = 0; octet < 4; ++octet) {
        // The first three parts end at the next dot and the fourth runs to the end of the text, so
        // in "1.2.3.4.5" the last part is "4.5" and ParseRangedInt refuses it.
        const size_t dot = octet < 3 ? text.find(u'.') : text.size();
        if (dot == std::u16string_view::npos)
            return std::nullopt;
        const std::u16string_view part = text.substr(0, dot);
        // The sign test is needed because ParseWhole accepts "+1". The size limit refuses forms
        // like "0001" that still parse to a byte.
        if (part.empty() || part.size() > 3 || part.front() == u'+' || part.front() == u'-') {
            return std::nullopt;
        }
        const std::optional<int> value = ParseRangedInt(part, 0, 255);
        // Refuses a space inside the address, such as "1. 2.3.4", which the trimming in
        // ParseRangedInt would otherwise accept.
        if (!value || part.find(u' ') != std::u16string_view::npos)
            return std::nullopt;
        address = (address << 8) | static_cast<std::uint32_t>(*value);
        // Skips the part and its dot. After the fourth part this removes everything that is left.
        text.remove_prefix(octet < 3 ? dot + 1 : dot);
    }
    return address;
}

IpSearchRowTexts IpSearchRow(const IpSearchResult& result) {
    IpSearchRowTexts row;
    row.address = FormatIpv4(result.address);
    row.tcpPort = Number(result.tcpPort);
    // Copies all kBoardVersionChars bytes, including any terminators, so trailing zeros become
    // part of the column text. Going through unsigned char maps bytes above 127 to 128..255
    // instead of sign-extending them.
    for (int i = 0; i < kBoardVersionChars; ++i) {
        row.version.push_back(
            static_cast<char16_t>(static_cast<unsigned char>(result.board.version[i])));
    }
    return row;
}

std::vector<AdapterEntry> ListAdapters(AdapterSource& source) {
    std::vector<AdapterEntry> adapters;
    for (int i = 0; i < kMaxAdapters; ++i) {
        std::array<char16_t, kEcatDeviceNameChars> name{};
        std::array<char16_t, kEcatDeviceNameChars> description{};
        // Only the first call passes 1. A return of 0 ends the list before the adapter is stored.
        if (source.GetAdapter(i == 0 ? 1 : 0, name.data(), kEcatDeviceNameChars, description.data(),
                              kEcatDeviceNameChars) == 0) {
            break;
        }
        // The driver cuts to the buffers; the last character stays the terminator either way.
        name.back() = u'\0';
        description.back() = u'\0';
        adapters.push_back({std::u16string(name.data()), std::u16string(description.data())});
    }
    // The driver's list is released whether the loop ended on a 0 return or on the kMaxAdapters
    // cap.
    source.FreeAdapter();
    return adapters;
}

}  // namespace dialogs
