/*
 * Works out which soft-setting controls a soft's use flags enable, loads those fields of a
 * GameSetting into editable texts, and checks and writes them back on OK. LoadGameTexts and
 * ApplyGameTexts test the same bits as GameControlEnabled, so a field is loaded, checked and
 * written only when its bit is set. ApplyGameTexts parses every enabled field into locals first
 * and touches the target only after all checks, including the password check, have passed, so a
 * refusal leaves the record as it was. The addon's car-naming answer is also mapped to the note
 * the dialog shows.
 */
#include "game_setting_form.h"

#include "platform/text.h"

namespace dialogs {

// With flags 2|8, for example, the receive and send port edits, the send-port check box and the
// sampling edit are enabled. Ids not listed here are always disabled.
bool GameControlEnabled(int controlId, int useFlags) {
    switch (controlId) {
        case kEditUserName:
            return (useFlags & kUseUserName) != 0;
        case kEditPort:
        case kEditSendPort:
        case kCheckUseSendPort:
            return (useFlags & kUsePorts) != 0;
        case kEditBufferSize:
            return (useFlags & kUseBufferSize) != 0;
        case kEditSampling:
            return (useFlags & kUseSampling) != 0;
        case kEditDrivingTime:
        case kEditPassword:
            return (useFlags & kUseManagement) != 0;
        default:
            return false;
    }
}

// Only 0, 1 and 2 pass through. Any other answer, such as 3, becomes kUnknown and gets no note.
CarNaming CarNamingFromAddon(int answer) {
    switch (answer) {
        case static_cast<int>(CarNaming::kNever):
        case static_cast<int>(CarNaming::kAlways):
        case static_cast<int>(CarNaming::kSometimes):
            return static_cast<CarNaming>(answer);
        default:
            return CarNaming::kUnknown;
    }
}

std::u16string CarNamingNote(CarNaming naming) {
    switch (naming) {
        case CarNaming::kAlways:
            return u"Per-car motions: this game's telemetry names the car, so a user motion made "
                   u"for a car applies whenever that car is driven (\"Using the car make another "
                   u"motion setting\" in the main window).";
        case CarNaming::kNever:
            return u"Per-car motions: this game's telemetry does not name the car, so user "
                   u"motions made for a car never apply to it; its own motion settings are used "
                   u"for every car.";
        case CarNaming::kSometimes:
            return u"Per-car motions: this game names the car only with some versions or "
                   u"plug-ins. A user motion made for a car applies only while the main window "
                   u"shows a vehicle name; without one this game's own settings are used.";
        case CarNaming::kUnknown:
            break;
    }
    return {};
}

void LoadGameTexts(const GameSetting& source, int useFlags, bool clearPassword,
                   GameSettingTexts& texts) {
    if (useFlags & kUseUserName)
        texts.userName = std::u16string(platform::FixedView(source.GAME_USER));
    if (useFlags & kUsePorts) {
        texts.port = WholeNumberText(source.GAME_PORT);
        // The box is checked only for a stored 1. Any other nonzero value shows unchecked and is
        // written back as 0 on OK.
        texts.useSendPort = source.GAME_USE_PORT_S == 1;
        texts.sendPort = WholeNumberText(source.GAME_PORT_S);
    }
    if (useFlags & kUseBufferSize)
        texts.bufferSize = WholeNumberText(source.GAME_DATA_BUFF_SIZE);
    if (useFlags & kUseSampling) {
        texts.sampling =
            WholeNumberText(source.GAME_SAMPLING == 0 ? kDefaultSampling : source.GAME_SAMPLING);
    }
    if (useFlags & kUseManagement) {
        texts.password =
            clearPassword ? std::u16string() : std::u16string(platform::FixedView(source.GAME_PW));
        texts.drivingTime = WholeNumberText(source.GAME_D_TIME);
    }
}

FieldCheck ApplyGameTexts(const GameSettingTexts& texts, int useFlags, const PasswordCheck& check,
                          GameSetting& target) {
    // Parsed values are kept here until every check has passed, so the target is never partly
    // written.
    int port = 0, sendPort = 0, buffer = 0, sampling = kDefaultSampling, drivingTime = 0;
    const bool ports = (useFlags & kUsePorts) != 0;
    const bool management = (useFlags & kUseManagement) != 0;
    FieldCheck r;
    // The checks run in control order, and the first failing result stays in r and is returned as
    // it is, naming the field to report.
    if ((useFlags & kUseUserName) &&
        !(r = CheckLength(texts.userName, kMaxGameTextLength, u"The user name", kEditUserName)).ok)
        return r;
    if (ports && !(r = CheckRange(texts.port, 0, 65535, kEditPort, port)).ok)
        return r;
    if (ports && !(r = CheckRange(texts.sendPort, 0, 65535, kEditSendPort, sendPort)).ok)
        return r;
    if ((useFlags & kUseBufferSize) &&
        !(r = CheckRange(texts.bufferSize, 0, 65535, kEditBufferSize, buffer)).ok)
        return r;
    if ((useFlags & kUseSampling) &&
        !(r = CheckRange(texts.sampling, 1, 100, kEditSampling, sampling)).ok)
        return r;
    if (management &&
        !(r = CheckRange(texts.drivingTime, 0, 1000, kEditDrivingTime, drivingTime)).ok)
        return r;
    if (management &&
        !(r = CheckLength(texts.password, kMaxGameTextLength, u"The password", kEditPassword)).ok)
        return r;
    // The slow check runs once, here, and only when every cheap check has passed.
    if (management && !texts.password.empty() && !(check && check(texts.password)))
        return {false, std::u16string(), kEditPassword, true};

    // From here on nothing can fail; the enabled fields are written from the parsed locals.
    if (useFlags & kUseUserName)
        platform::CopyToFixed(target.GAME_USER, texts.userName);
    if (ports) {
        target.GAME_PORT = port;
        target.GAME_USE_PORT_S = texts.useSendPort ? 1 : 0;
        target.GAME_PORT_S = sendPort;
    }
    if (useFlags & kUseBufferSize)
        target.GAME_DATA_BUFF_SIZE = buffer;
    // With the flag the parsed 1..100 is stored. Without it a stored 0 is still replaced by 10,
    // matching what LoadGameTexts would show.
    if (useFlags & kUseSampling)
        target.GAME_SAMPLING = sampling;
    else if (target.GAME_SAMPLING == 0)
        target.GAME_SAMPLING = kDefaultSampling;
    if (management) {
        platform::CopyToFixed(target.GAME_PW, texts.password);
        // The range check limits drivingTime to 0..1000, so the unsigned cast cannot wrap.
        target.GAME_D_TIME = static_cast<std::uint32_t>(drivingTime);
    }
    return {};
}

}  // namespace dialogs
