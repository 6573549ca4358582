/// @file game_setting_form.h
/// @brief The soft setting dialog without widgets: which fields a soft uses, what the dialog
/// loads, the checks before OK and what OK writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <ormcs/setting_data.h>

#include "number_text.h"

namespace dialogs {

/// Bits of the addon's GetUseGameSetting.
enum GameUseFlag : int {
    kUseUserName = 1,
    kUsePorts = 2,  ///< receive port, "Use UDP through" and the send port
    kUseBufferSize = 4,
    kUseSampling = 8,
    kUseManagement = 16,  ///< management password and driving time
};

/// Identifiers of the value controls.
enum GameSettingControl : int {
    kEditUserName = 1011,
    kEditPort = 1010,
    kEditSendPort = 1013,
    kCheckUseSendPort = 1266,
    kEditBufferSize = 1012,
    kEditSampling = 1038,
    kEditDrivingTime = 1039,
    kEditPassword = 1040,
};

/// True when the control is enabled (and its field loaded and written) under `useFlags`.
bool GameControlEnabled(int controlId, int useFlags);

/// Whether the game's samples name the car, as its addon tells (ReportsVehicleName): user
/// motions made for one car (matched by that name) can only work where they do.
enum class CarNaming : int {
    kUnknown = -1,   ///< the addon does not say
    kNever = 0,      ///< the telemetry names no car
    kAlways = 1,     ///< every sample names the car
    kSometimes = 2,  ///< only with some versions or plug-ins of the game
};

/// The addon's answer as a CarNaming; anything else it might answer is kUnknown.
CarNaming CarNamingFromAddon(int answer);

/// The dialog's line about per-car user motions for `naming`; empty for kUnknown.
std::u16string CarNamingNote(CarNaming naming);

/// Sampling interval used for a stored 0.
inline constexpr int kDefaultSampling = 10;
/// Longest user name and management password: what `Setting.ini` gives back when read.
inline constexpr size_t kMaxGameTextLength = kSettingTextKeptChars;  // 63

/// What the dialog's controls hold, as the user sees them.
struct GameSettingTexts {
    std::u16string userName;
    std::u16string port = u"0";
    bool useSendPort = false;
    std::u16string sendPort = u"0";
    std::u16string bufferSize = u"0";
    std::u16string sampling = u"10";
    std::u16string password;
    std::u16string drivingTime = u"0";
};

/// Loads the allowed fields of `source` into `texts` (others keep their text). A sampling
/// interval of 0 shows as 10. With `clearPassword` (the reset button) the password is emptied
/// instead of loaded.
void LoadGameTexts(const GameSetting& source, int useFlags, bool clearPassword,
                   GameSettingTexts& texts);

/// The management check: true when the password is one of the master passwords.
using PasswordCheck = std::function<bool(std::u16string_view)>;

/// The OK step. Checks every enabled field (ports and buffer 0..65535, sampling 1..100, driving
/// time 0..1000, user name and password at most 63 characters), then, with the management
/// bit and a password, runs `check` once; any failure returns it and writes nothing.
/// Otherwise writes the enabled fields into `target`. A stored sampling interval of 0 is saved
/// as 10 whatever the flags, as the dialog shows it.
FieldCheck ApplyGameTexts(const GameSettingTexts& texts, int useFlags, const PasswordCheck& check,
                          GameSetting& target);

}  // namespace dialogs
