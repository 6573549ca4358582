/// @file remote_request_check.h
/// @brief The check a remote-setting request passes before the run loop applies it, and the
/// words for the program's answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/remote_setting_records.h"

namespace core {

/// What a request is checked against: the game being served and the values in use.
struct RemoteRequestContext {
    std::u16string_view gameKey;         ///< the game being served
    int userMotionCount = 0;             ///< user motions in the list
    std::uint32_t drivingTimeInUse = 0;  ///< GAME_D_TIME of the run's game setting
    const BodySetting* body = nullptr;   ///< groups in use (a field left alone passes)
    const ChairSetting* chair = nullptr;
    const BodyBaseSetting* bodyBase = nullptr;
};

/// The block is writable by any local program: a request is taken only when it names the game
/// being served and an existing user motion, and carries values the dialogs could have
/// produced (or the values in use). Returns {kRemoteApplied} for a request that may be applied,
/// else {kRemoteRefused, reason, payload offset of the refused field}.
RemoteReply CheckRemoteRequest(const RemoteSettingPayload& request,
                               const RemoteRequestContext& context);

/// The INI key of the payload field at `offset` ("BODY_AMSD_SPEED", "GAME_D_TIME"), or nullptr.
const char* RemoteFieldName(std::size_t offset);

/// One line for a person: what the program did with a request, e.g. "applied and saved" or
/// "refused: BODY_AMSD_SPEED must lie in 1..250". Any reply gives some text.
std::string DescribeRemoteReply(const RemoteReply& reply);

}  // namespace core
