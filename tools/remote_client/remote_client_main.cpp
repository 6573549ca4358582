// remote_client: watches the control program's remote-setting block and sends changes to it.
//
//   remote_client [--name NAME | --instance NAME] show [--count N] [--interval MS]
//   remote_client [--name NAME | --instance NAME] set KEY=VALUE... [--save] [--index N]
//                 [--timeout MS]
//   remote_client keys
//   remote_client [--instance NAME] stop | resume | park | test-move AXIS
//
// "keys" lists what "set" takes: each key with the range the program accepts and its meaning
// from the settings key table. "--instance NAME" reaches the copy started with the same option
// (the console's and the window's), "--name" any block name. When another local user holds
// the block's name, the program makes its block under the name plus "_<uid>" (the user's
// numeric id, as `id -u` prints it); remote_client looks there by itself when the name is absent
// or another user's, says so on standard error, and never takes another user's block.
// "show" prints the current frame once per interval. "set" takes the block's request lock (so
// concurrent clients take turns), builds a request from the current frame (motion-group keys
// such as BODY_AMSD_SPEED=120 or CHAIR_RATE_FB=1.5, and GAME_D_TIME), optionally with the save
// request and a user-motion index, writes it by the frame rotation rule and waits for the
// program's answer, then for the save when one runs. Exit status: 0 applied (and saved, when a
// save was asked for or the driving time changed), 1 refused, not applied, superseded or not
// answered, 2 usage or no block, 3 applied but not saved. "stop" and "resume" engage and release
// the emergency stop of the window program rigCTL (of the named instance) over its local socket,
// "park" parks the rig, "test-move AXIS" (1-8) sweeps one axis slowly through its stroke:
// exit status 0 when the request was handed over, 1 when no rigCTL listened.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/instance_names.h"
#include "core/motion_limits.h"
#include "core/remote_request_check.h"
#include "core/remote_setting_block.h"
#include "platform/instance_lock.h"
#include "platform/local_line.h"
#include "platform/text.h"
#include "settings/setting_keys.h"

namespace {

using core::RemoteSettingFrame;
using core::RemoteSettingPayload;

struct Field {
    const char* key;
    size_t offset;  // within the payload
    bool isDouble;
    int group;           // core::MotionGroup, or -1 for the game setting
    size_t groupOffset;  // within the group's record
};

#define BODY(f)                                                                     \
    {                                                                               \
#f, offsetof(RemoteSettingPayload, body) + offsetof(BodySetting, f), false, \
            core::kMotionGroupBody, offsetof(BodySetting, f)                        \
    }
#define BODYD(f)                                                                   \
    {                                                                              \
#f, offsetof(RemoteSettingPayload, body) + offsetof(BodySetting, f), true, \
            core::kMotionGroupBody, offsetof(BodySetting, f)                       \
    }
#define CHAIR(f)                                                                      \
    {                                                                                 \
#f, offsetof(RemoteSettingPayload, chair) + offsetof(ChairSetting, f), false, \
            core::kMotionGroupChair, offsetof(ChairSetting, f)                        \
    }
#define CHAIRD(f)                                                                    \
    {                                                                                \
#f, offsetof(RemoteSettingPayload, chair) + offsetof(ChairSetting, f), true, \
            core::kMotionGroupChair, offsetof(ChairSetting, f)                       \
    }
#define BASE(f)                                                                             \
    {                                                                                       \
#f, offsetof(RemoteSettingPayload, bodyBase) + offsetof(BodyBaseSetting, f), false, \
            core::kMotionGroupBodyBase, offsetof(BodyBaseSetting, f)                        \
    }
#define BASED(f)                                                                           \
    {                                                                                      \
#f, offsetof(RemoteSettingPayload, bodyBase) + offsetof(BodyBaseSetting, f), true, \
            core::kMotionGroupBodyBase, offsetof(BodyBaseSetting, f)                       \
    }

const Field kFields[] = {
    BODY(BODY_MODE),
    BODY(BODY_AMSD_SPEED),
    BODY(BODY_AMSD_ACCEL),
    BODY(BODY_AMSD_SLOWDOWN),
    BODY(BODY_AVG),
    BODYD(BODY_RATE_FR),
    BODYD(BODY_RATE_FL),
    BODYD(BODY_RATE_UD),
    BODY(BODY_EFFECT),
    CHAIR(CHAIR_MODE),
    CHAIR(CHAIR_AMSD_SPEED),
    CHAIR(CHAIR_AMSD_ACCEL),
    CHAIR(CHAIR_AMSD_SLOWDOWN),
    CHAIR(CHAIR_AMSD2_SPEED),
    CHAIR(CHAIR_AMSD2_ACCEL),
    CHAIR(CHAIR_AMSD2_SLOWDOWN),
    CHAIR(CHAIR_AVG),
    CHAIRD(CHAIR_RATE_FB),
    CHAIRD(CHAIR_RATE_RL),
    CHAIRD(CHAIR_RATE_R_R),
    CHAIRD(CHAIR_RATE_R_F),
    CHAIRD(CHAIR_SLIDE_S),
    BASE(BODYBASE_MODE),
    BASE(BODYBASE_F_AMSD_SPEED),
    BASE(BODYBASE_F_AMSD_ACCEL),
    BASE(BODYBASE_F_AMSD_SLOWDOWN),
    BASE(BODYBASE_R_AMSD_SPEED),
    BASE(BODYBASE_R_AMSD_ACCEL),
    BASE(BODYBASE_R_AMSD_SLOWDOWN),
    BASED(BODYBASE_OVER_F),
    BASED(BODYBASE_OVER_R),
    BASED(BODYBASE_REAR_MODOSHI),
    BASED(BODYBASE_REAR_ZERO),
    BASED(BODYBASE_FRONT_MODOSHI),
    BASED(BODYBASE_FRONT_ZERO),
    BASED(BODYBASE_MULTI_4),
    BASED(BODYBASE_MULTI_5),
    BASED(BODYBASE_MULTI_7),
    BASED(BODYBASE_MULTI_8),
    BASED(BODYBASE_MULTI_9),
    {"GAME_D_TIME", offsetof(RemoteSettingPayload, game) + offsetof(GameSetting, GAME_D_TIME),
     false, -1, offsetof(GameSetting, GAME_D_TIME)},
};

void Usage() {
    std::fprintf(stderr,
                 "usage: remote_client [--name NAME | --instance NAME] show [--count N] "
                 "[--interval MS]\n"
                 "       remote_client [--name NAME | --instance NAME] set KEY=VALUE... [--save] "
                 "[--index N] [--timeout MS]\n"
                 "       remote_client keys\n"
                 "       remote_client [--instance NAME] stop | resume | park | test-move AXIS\n");
}

// The range the program accepts for a field: the dialog's range in the field's own unit.
std::string RangeOf(const Field& f) {
    if (f.group < 0)
        return "0.." + std::to_string(core::kMaxDrivingTimeS);
    const core::MotionFieldLimit* limit = core::FindMotionFieldLimit(f.group, f.groupOffset);
    return limit != nullptr ? core::DescribeRange(*limit) : std::string("any");
}

void ListKeys() {
    std::printf("%-26s %-9s %-8s %s\n", "KEY", "RANGE", "TYPE", "MEANING");
    for (const Field& f : kFields) {
        const settings::KeyDef* def = settings::FindKeyDef(settings::kGameSectionName, f.key);
        std::string meaning = def != nullptr ? std::string(def->meaning) : std::string();
        if (def != nullptr && !def->unit.empty() && def->unit != "factor")
            meaning += " (" + std::string(def->unit) + ")";
        std::printf("%-26s %-9s %-8s %s\n", f.key, RangeOf(f).c_str(),
                    f.isDouble ? "decimal" : "integer", meaning.c_str());
    }
    std::printf(
        "Values outside the range are refused unless they equal the value in use. --save "
        "also writes them to Setting.ini; --index N applies user motion N.\n");
}

void Show(const RemoteSettingFrame& f) {
    const RemoteSettingPayload& p = f.payload;
    std::printf(
        "session %d ack %d change %d game \"%s\" user-motion %d speed %.1f rpm %.0f gear %d "
        "slip %.4f gX %.3f body-speed %d D_TIME %u vehicle \"%s\" answer \"%s\"\n",
        f.session, f.ackTime, f.changeNumber,
        platform::Utf16ToUtf8(platform::FixedView(p.gameKey)).c_str(), p.userMotionIndex,
        p.vehicleStatus.speed, p.vehicleStatus.rpm, p.vehicleStatus.gear, p.slipAngle, p.motion.gX,
        p.body.BODY_AMSD_SPEED, p.game.GAME_D_TIME,
        platform::Utf16ToUtf8(platform::FixedView(p.vehicleStatus.name)).c_str(),
        core::DescribeRemoteReply(f.reply).c_str());
    std::fflush(stdout);
}

// Puts KEY=VALUE into the request; on failure `error` says what was wrong with it.
bool Assign(RemoteSettingPayload& p, const std::string& kv, std::string& error) {
    const size_t eq = kv.find('=');
    const std::string key = kv.substr(0, eq);
    const char* value = kv.c_str() + eq + 1;
    char* end = nullptr;
    for (const Field& f : kFields) {
        if (key != f.key)
            continue;
        auto* at = reinterpret_cast<unsigned char*>(&p) + f.offset;
        error = key + " takes " + (f.isDouble ? "a decimal number" : "a whole number") + " in " +
                RangeOf(f) + ", not \"" + value + "\"";
        if (f.isDouble) {
            const double d = std::strtod(value, &end);
            if (end == value || *end)
                return false;
            std::memcpy(at, &d, sizeof d);
        } else {
            errno = 0;
            const long v = std::strtol(value, &end, 10);
            if (end == value || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
                return false;
            const auto i = static_cast<std::int32_t>(v);
            std::memcpy(at, &i, sizeof i);
        }
        return true;
    }
    error = "unknown key " + key + " (remote_client keys lists the keys)";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = core::kRemoteSettingBlockName;
    std::string instance;
    std::string mode;
    int count = 1, intervalMs = 500, timeoutMs = 2000, index = -1;
    bool save = false, indexGiven = false;
    std::vector<std::string> assignments;
    std::string axis;  // of a test move
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--name" && hasValue) {
            name = argv[++i];
        } else if (a == "--instance" && hasValue) {
            instance = argv[++i];
            name = core::NamesOfInstance(instance).remoteBlock;
        } else if (a == "--count" && hasValue) {
            count = std::atoi(argv[++i]);
        } else if (a == "--interval" && hasValue) {
            intervalMs = std::atoi(argv[++i]);
        } else if (a == "--timeout" && hasValue) {
            timeoutMs = std::atoi(argv[++i]);
        } else if (a == "--index" && hasValue) {
            index = std::atoi(argv[++i]);
            indexGiven = true;
        } else if (a == "--save") {
            save = true;
        } else if (mode.empty() && (a == "show" || a == "set" || a == "keys" || a == "stop" ||
                                    a == "resume" || a == "park" || a == "test-move")) {
            mode = a;
        } else if (mode == "test-move" && axis.empty() && a.size() == 1 && a[0] >= '1' &&
                   a[0] <= '8') {
            axis = a;
        } else if (mode == "set" && a.find('=') != std::string::npos) {
            assignments.push_back(a);
        } else {
            Usage();
            return 2;
        }
    }
    if (mode.empty() || (mode == "test-move" && axis.empty())) {
        Usage();
        return 2;
    }
    if (mode == "stop" || mode == "resume" || mode == "park" || mode == "test-move") {
        const auto path = platform::InstanceSocketPath(core::NamesOfInstance(instance).lock);
        const std::string line = mode == "test-move" ? mode + " " + axis : mode;
        if (!platform::SendLocalLine(path, line, 2000)) {
            std::fprintf(stderr, "remote_client: no rigCTL listens on %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "keys") {
        ListKeys();
        return 0;
    }
    // A key or value that cannot be sent is reported before the block is looked for.
    for (const std::string& kv : assignments) {
        RemoteSettingPayload scratch{};
        std::string error;
        if (!Assign(scratch, kv, error)) {
            std::fprintf(stderr, "remote_client: %s\n", error.c_str());
            return 2;
        }
    }
    std::string reason;
    auto client = core::RemoteSettingClient::Open(name, &reason);
    if (!client) {
        std::fprintf(stderr, "remote_client: %s (is the run loop running?)\n", reason.c_str());
        return 2;
    }
    if (client->name() != name)
        std::fprintf(stderr, "remote_client: using the block \"%s\" of this user's own\n",
                     client->name().c_str());
    RemoteSettingFrame base{};
    if (mode == "show") {
        for (int i = 0; count <= 0 || i < count; ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            if (!client->ReadCurrent(base)) {
                std::printf(
                    "the block is shorter than its layout (truncated by another program)\n");
                continue;
            }
            Show(base);
        }
        return 0;
    }
    // Other clients following the same rules wait while this request is out, and this one
    // waits for theirs: no request overwrites another.
    if (!client->LockRequests(timeoutMs)) {
        std::printf("not sent: another client's request was still being answered after %d ms\n",
                    timeoutMs);
        return 1;
    }
    if (!client->ReadCurrent(base)) {
        std::printf("not sent: the block is shorter than its layout\n");
        return 1;
    }
    RemoteSettingPayload request = base.payload;
    for (const std::string& kv : assignments) {
        std::string error;
        if (!Assign(request, kv, error)) {
            std::fprintf(stderr, "remote_client: %s\n", error.c_str());
            return 2;
        }
    }
    request.saveRequest = save ? 1 : 0;
    if (indexGiven)
        request.userMotionIndex = index;
    const RemoteSettingFrame sent = client->SendRequest(base, request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool applied = false;
    while (std::chrono::steady_clock::now() < deadline) {
        core::RemoteReply reply{};
        switch (client->CheckAck(sent, &reply)) {
            case core::RemoteSettingClient::AckState::Acknowledged:
                applied = true;
                if (reply.outcome == core::kRemoteSaving)
                    break;  // wait for the save's result
                std::printf("%s\n", core::DescribeRemoteReply(reply).c_str());
                return reply.outcome == core::kRemoteSaveFailed ? 3 : 0;
            case core::RemoteSettingClient::AckState::Refused:
                std::printf("%s\n", core::DescribeRemoteReply(reply).c_str());
                return 1;
            case core::RemoteSettingClient::AckState::Superseded:
                std::printf(applied ? "applied; the save's result is unknown: the program applied "
                                      "its settings afresh meanwhile (new session)\n"
                                    : "not answered: the program applied its settings afresh "
                                      "meanwhile (new session); read the block and send again\n");
                return applied ? 3 : 1;
            case core::RemoteSettingClient::AckState::Pending:
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (applied) {
        std::printf("applied; the save did not finish within %d ms\n", timeoutMs);
        return 3;
    }
    std::printf("no answer within %d ms (is a game being served?)\n", timeoutMs);
    return 1;
}
