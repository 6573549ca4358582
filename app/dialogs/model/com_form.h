/// @file com_form.h
/// @brief What the communication setting dialog shows and writes, without widgets: the
/// transport choice, the COM port items, the enabling rules per transport, the range checks of
/// the edits and the OK step over a ComForm (the state of the controls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ormcs/actuator_setting.h>
#include <ormcs/board_records.h>

#include "settings/ini_file_lang.h"

namespace dialogs {

/// The four transport radio buttons.
enum class ComTransport : int { Serial = 0, Tcp = 1, EtherCat = 2, Motionnet = 3 };

/// The radio button a stored TYPE checks: 1, 2 and 3 their transport, anything else serial.
ComTransport TransportFromStored(std::int32_t type);

/// Items of the COM port combo: item 0 is automatic search, items 1..255 the port numbers.
inline constexpr int kComPortItemCount = 256;

/// Text of COM port item `item`: the automatic-search text for 0, else "COM<n>" with the
/// device path of port n beside it when the platform has one.
std::u16string ComPortItemText(const settings::CIniFileLang* lang, int item);

/// The texts of all kComPortItemCount items, as ComPortItemText gives them, with the platform's
/// port list read once.
std::vector<std::u16string> ComPortItemTexts(const settings::CIniFileLang* lang);

/// Ranges of the edits.
inline constexpr int kTcpPortMin = 0;
inline constexpr int kTcpPortMax = 65535;
inline constexpr int kSlaveCountMin = 0;
inline constexpr int kSlaveCountMax = 20;
inline constexpr int kLineNoMin = 0;
inline constexpr int kLineNoMax = 2;
/// Longest adapter name the record stores (the rest of the field is the terminator).
inline constexpr size_t kMaxDeviceNameLength = static_cast<size_t>(kEcatDeviceNameChars) - 1;

/// The state of the dialog's value controls. Edits hold their text as typed.
struct ComForm {
    ComTransport transport = ComTransport::Serial;
    int portItem = 0;  ///< selected COM port item (0..255), -1 when typed text selects none
    bool tcpAutoSearch = false;
    bool ecatAutoSearch = false;
    bool ecatCheckSlave = false;
    bool ecatSafeMode = false;
    bool mnetCheckSlave = false;
    std::uint32_t tcpIp = 0;  ///< first octet in the most significant byte
    std::u16string tcpPort;
    std::u16string ecatSlaveCount;
    std::u16string ecatDeviceName;
    std::u16string mnetLineNo;
    std::u16string mnetSlaveCount;
};

/// The opening step: the controls' state for a stored record.
ComForm LoadComForm(const ComSetting& setting);

/// Which controls are enabled (and which notices shown) for a form and the loaded drivers.
struct ComEnabling {
    bool comPort = false;         ///< COM port label and combo
    bool tcpAutoSearch = false;   ///< check box "automatic search" (TCP/IP)
    bool tcpManual = false;       ///< server group, address, port, their labels, IP search button
    bool ecatRadio = true;        ///< EtherCAT radio button
    bool ecatChecks = false;      ///< the three EtherCAT check boxes
    bool ecatDevice = false;      ///< device-name edit, its label and the adapter search button
    bool ecatSlaveCount = false;  ///< EtherCAT slave-count edit
    bool ecatNotice = false;      ///< "Can not be use." shown beside EtherCAT
    bool mnetRadio = true;        ///< Motionnet radio button
    bool mnetLine = false;        ///< line label and edit, slave check box
    bool mnetSlaveCount = false;  ///< Motionnet slave-count edit
    bool mnetNotice = false;      ///< "Can not be use." shown beside Motionnet
};

/// The enabling rules: only the chosen transport's controls are enabled, the automatic-search
/// and slave-check boxes gate their dependent controls, and a transport whose driver library is
/// missing has all its controls disabled and its notice shown (a stored type naming it stays
/// checked but disabled).
ComEnabling EnablingFor(const ComForm& form, bool ecatDriverLoaded, bool mnetDriverLoaded);

/// Integer typed into an edit, or nothing when the text is not a whole number in [min, max]
/// (blanks around it are allowed).
std::optional<int> ParseRangedInt(std::u16string_view text, int min, int max);

/// The numbers OK writes, read from the edits.
struct ComNumbers {
    std::int32_t tcpPort = 0;
    std::int32_t ecatSlaveCount = 0;
    std::int32_t mnetLineNo = 0;
    std::int32_t mnetSlaveCount = 0;
};

/// What pressing OK does.
enum class ComOkAction {
    Write,   ///< the record is written and the dialog closes
    Ignore,  ///< no COM port item selected: nothing happens
    Refuse,  ///< a value does not fit: the message is shown and the dialog stays open
};

struct ComOkCheck {
    ComOkAction action = ComOkAction::Write;
    std::u16string message;  ///< for Refuse
    ComNumbers numbers;      ///< for Write
};

/// The checks of OK. Enabled edits must hold numbers in range and the device name must fit its
/// field. A disabled edit cannot have been changed since opening, so it is not checked and its
/// stored value is kept (a hand-edited file with an out-of-range value there does not lock the
/// dialog).
ComOkCheck CheckComForm(const ComForm& form, const ComEnabling& enabling, const ComSetting& stored);

/// The OK step after CheckComForm returned Write: TYPE, the low byte of PORT, the five check
/// boxes, the address, the TCP port, the slave counts, the device name and the line number are
/// written; baud rate, UDP port, internal output and padding stay as they are.
void ApplyComForm(const ComForm& form, const ComNumbers& numbers, ComSetting& setting);

/// "a.b.c.d" of an address with the first octet in the most significant byte.
std::u16string FormatIpv4(std::uint32_t address);

/// The address typed as "a.b.c.d" (each 0..255), or nothing.
std::optional<std::uint32_t> ParseIpv4(std::u16string_view text);

/// One answering board in the IP search list.
struct IpSearchResult {
    std::uint32_t address = 0;  ///< first octet in the most significant byte
    BoardInfo board{};          ///< as the search reported it
    std::int32_t tcpPort = 0;
};

/// The three columns of an IP search row: address, TCP port, version characters.
struct IpSearchRowTexts {
    std::u16string address;
    std::u16string tcpPort;
    std::u16string version;
};
IpSearchRowTexts IpSearchRow(const IpSearchResult& result);

/// One network adapter the EtherCAT driver reports.
struct AdapterEntry {
    std::u16string name;
    std::u16string description;
};

/// Most adapters one listing takes, so a driver that never ends its list cannot hang the dialog.
inline constexpr int kMaxAdapters = 256;

/// Source of the adapter list, shaped like the engine's adapter exports.
class AdapterSource {
  public:
    virtual ~AdapterSource() = default;
    virtual int GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                           int descriptionChars) = 0;
    virtual void FreeAdapter() = 0;
};

/// Fills the adapter list: the first call with flag 1, the following ones with 0 until one
/// returns 0 (at most kMaxAdapters), then the driver's list is released.
std::vector<AdapterEntry> ListAdapters(AdapterSource& source);

}  // namespace dialogs
