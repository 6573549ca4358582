/*
 * Checks a client's remote-setting request before it is applied, and turns any reply into text.
 * CheckRemoteRequest tests the game key, the user-motion index, the driving time and then the
 * motion fields, in that order, and stops at the first failure with a refused reply. The reply
 * carries the payload byte offset of the field at fault. LimitAt maps such an offset back to a
 * motion-group limit by the group range that holds it, so RemoteFieldName and DescribeRemoteReply
 * can name the field and its range.
 */
#include "core/remote_request_check.h"

#include <cstddef>

#include "core/motion_limits.h"
#include "platform/text.h"

namespace core {

namespace {

constexpr std::size_t kBodyAt = offsetof(RemoteSettingPayload, body);
constexpr std::size_t kChairAt = offsetof(RemoteSettingPayload, chair);
constexpr std::size_t kBaseAt = offsetof(RemoteSettingPayload, bodyBase);
constexpr std::size_t kDrivingTimeAt =
    offsetof(RemoteSettingPayload, game) + offsetof(GameSetting, GAME_D_TIME);

// Turns a group number into that group's start in the payload; bodyBase and any unlisted group
// value both map to the bodyBase start.
std::size_t GroupStart(int group) {
    switch (group) {
        case kMotionGroupBody:
            return kBodyAt;
        case kMotionGroupChair:
            return kChairAt;
        default:
            return kBaseAt;
    }
}

// The limit of the motion field at payload offset `offset`, or nullptr.
const MotionFieldLimit* LimitAt(std::size_t offset) {
    // The three ranges take body, chair and bodyBase to follow one another in that order in the
    // payload; the offset handed on is relative to the group's start.
    if (offset >= kBodyAt && offset < kChairAt)
        return FindMotionFieldLimit(kMotionGroupBody, offset - kBodyAt);
    if (offset >= kChairAt && offset < kBaseAt)
        return FindMotionFieldLimit(kMotionGroupChair, offset - kChairAt);
    if (offset >= kBaseAt && offset < kBaseAt + sizeof(BodyBaseSetting))
        return FindMotionFieldLimit(kMotionGroupBodyBase, offset - kBaseAt);
    return nullptr;
}

// The field offset is narrowed to 16 bits for the reply; refusals that name no field carry 0.
RemoteReply Refuse(RemoteRefusal why, std::size_t field = 0) {
    return RemoteReply{kRemoteRefused, why, static_cast<std::uint16_t>(field)};
}

}  // namespace

RemoteReply CheckRemoteRequest(const RemoteSettingPayload& r, const RemoteRequestContext& ctx) {
    if (platform::FixedView(r.gameKey) != ctx.gameKey)
        return Refuse(kRefusedGameKey);
    // -1 passes, as does any index below the count: with a count of 3, the values -1 through 2 are
    // accepted.
    if (r.userMotionIndex < -1 || r.userMotionIndex >= ctx.userMotionCount)
        return Refuse(kRefusedUserMotion);
    // As with the motion fields, the value in use passes even outside the dialog's range (a
    // hand-edited Setting.ini may hold one): a client that leaves it alone is not refused.
    if (r.game.GAME_D_TIME != ctx.drivingTimeInUse && !DrivingTimeInDialogRange(r.game.GAME_D_TIME))
        return Refuse(kRefusedDrivingTime, kDrivingTimeAt);
    // Only the first out-of-range field is reported; its payload offset is rebuilt from the group
    // start plus its offset inside the group.
    if (const MotionFieldLimit* bad = FirstMotionFieldOutOfRange(
            r.body, r.chair, r.bodyBase, ctx.body, ctx.chair, ctx.bodyBase)) {
        return Refuse(kRefusedMotionValue, GroupStart(bad->group) + bad->offset);
    }
    return RemoteReply{kRemoteApplied, 0, 0};
}

const char* RemoteFieldName(std::size_t offset) {
    // The driving time lies outside every motion group, so LimitAt would give nullptr for it; it
    // is matched by name first.
    if (offset == kDrivingTimeAt)
        return "GAME_D_TIME";
    const MotionFieldLimit* limit = LimitAt(offset);
    return limit ? limit->name : nullptr;
}

std::string DescribeRemoteReply(const RemoteReply& reply) {
    switch (reply.outcome) {
        case kRemoteRequestWaiting:
            return "waiting for the program";
        case kRemotePublished:
            return "no request answered since the settings were last applied";
        case kRemoteApplied:
            return "applied (not saved)";
        case kRemoteSaving:
            return "applied; saving";
        case kRemoteSaved:
            return "applied and saved";
        case kRemoteSaveFailed:
            // Every case here returns, so control never falls into the next outcome.
            switch (reply.detail) {
                case kSaveFailedGame:
                    return "applied, but saving failed: the game's section of the settings file "
                           "could not be written";
                case kSaveFailedUserMotion:
                    return "applied, but saving failed: the user-motion file could not be written";
                case kSaveFailedQueueFull:
                    return "applied, but not saved: too many saves were waiting";
                default:
                    return "applied, but saving failed";
            }
        case kRemoteApplyFailed:
            return "not applied: the motion engine refused the groups";
        case kRemoteRefused:
            // A refusal's reason is in detail, read by the switch below.
            break;
        default:
            return "unknown answer " + std::to_string(reply.outcome);
    }
    switch (reply.detail) {
        case kRefusedGameKey:
            return "refused: the game key is not the game being served";
        case kRefusedUserMotion:
            return "refused: the user-motion index names no user motion";
        case kRefusedDrivingTime:
            return "refused: GAME_D_TIME must lie in 0.." + std::to_string(kMaxDrivingTimeS);
        case kRefusedMotionValue:
            // An offset outside the motion groups, or one with no listed limit, falls back to the
            // generic text below.
            if (const MotionFieldLimit* limit = LimitAt(reply.field))
                return std::string("refused: ") + limit->name + " must lie in " +
                       DescribeRange(*limit);
            return "refused: a motion value lies outside the dialog's range";
        default:
            return "refused";
    }
}

}  // namespace core
