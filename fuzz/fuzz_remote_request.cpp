// The check every remote-setting request passes, on arbitrary frames as a client may write
// them. The input is a frame (shorter inputs are zero-filled); the bytes after it, when there,
// are the groups in use (a field equal to the one in use passes whatever its value).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/motion_limits.h"
#include "core/remote_request_check.h"
#include "core/remote_setting_records.h"

namespace {

struct InUse {
    BodySetting body;
    ChairSetting chair;
    BodyBaseSetting base;
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::RemoteSettingFrame frame{};
    std::memcpy(&frame, data, size < sizeof frame ? size : sizeof frame);
    InUse inUse{};
    const bool haveInUse = size > sizeof frame;
    if (haveInUse) {
        const std::size_t rest = size - sizeof frame;
        std::memcpy(&inUse, data + sizeof frame, rest < sizeof inUse ? rest : sizeof inUse);
    }
    core::RemoteRequestContext context;
    context.gameKey = u"acs.exe";
    context.userMotionCount = 3;
    context.drivingTimeInUse = 3600;
    if (haveInUse) {
        context.body = &inUse.body;
        context.chair = &inUse.chair;
        context.bodyBase = &inUse.base;
    }
    const core::RemoteSettingPayload& request = frame.payload;
    const core::RemoteReply verdict = core::CheckRemoteRequest(request, context);
    Check(verdict.outcome == core::kRemoteApplied || verdict.outcome == core::kRemoteRefused);
    if (verdict.outcome == core::kRemoteApplied) {
        // Taken only with values the dialogs (or the values in use) allow.
        Check(request.userMotionIndex >= -1 && request.userMotionIndex < 3);
        Check(request.game.GAME_D_TIME == 3600 ||
              core::DrivingTimeInDialogRange(request.game.GAME_D_TIME));
        Check(core::MotionGroupsInDialogRange(request.body, request.chair, request.bodyBase,
                                              context.body, context.chair, context.bodyBase));
    } else if (verdict.detail == core::kRefusedMotionValue ||
               verdict.detail == core::kRefusedDrivingTime) {
        // A refused field is named, so the client can tell its user which one.
        Check(core::RemoteFieldName(verdict.field) != nullptr);
    }
    Check(!core::DescribeRemoteReply(verdict).empty());
    // Whatever a client left in the answer word, describing it is safe.
    Check(!core::DescribeRemoteReply(frame.reply).empty());
    return 0;
}
