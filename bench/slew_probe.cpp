// How fast the telemetry player's drive moves the actuator targets: the whole drive loop as
// F1 2020 motion packets through the F1 decoder into the cueing step (no slew limit), with the
// factory motion settings of F1 2020 (from the built adapter) or a settings file's motion
// section, on the default actuator layout. Prints, per tick length, the fastest target change
// seen on any slot in counts per second: the figure the engine's slew limit must stay above.
//
//   slew_probe [--strength X]   (X multiplies the factory body and seat rates; default 1)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ormcs_addon/addon_functions.h>
#include <platform/clock.h>
#include <platform/dynamic_library.h>
#include <settings/hardware_setting_files.h>

#include "actuator_command.h"
#include "cueing.h"
#include "f1_decoder.h"
#include "game_output.h"
#include "synthetic_drive.h"

namespace {

class FastestMove final : public engine::ActuatorCommandSink {
  public:
    explicit FastestMove(const engine::MotionCueing& c) : cueing_(c) {}
    int SendActuator(const ActuatorSlot& slot, const ActuatorMove&, const ActuatorTarget& target,
                     const BoardInfo&, int, engine::CommandSource) override {
        const auto j = static_cast<std::size_t>(&slot - &cueing_.actuatorSetting().slot[0]);
        if (known[j]) {
            const double rate = std::fabs(double(target.position) - last[j]) * 1000.0 / tickMs;
            if (rate > fastest) {
                fastest = rate;
                fastestAt = now;
                fastestSlot = static_cast<int>(j);
            }
        }
        known[j] = true;
        last[j] = target.position;
        return 0;
    }
    // The probe runs without the slew limit, which is what asks where an axis was sent.
    engine::SentPosition LastSent(int) const override { return {}; }
    double tickMs = 30;
    double now = 0;
    double fastestAt = 0;
    double fastest = 0;
    int fastestSlot = -1;

  private:
    const engine::MotionCueing& cueing_;
    bool known[kActuatorSlotCount] = {};
    double last[kActuatorSlotCount] = {};
};

}  // namespace

int main(int argc, char** argv) {
    double strength = 1.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--strength") == 0)
            strength = std::atof(argv[i + 1]);
    }
    std::string error;
    auto lib =
        platform::DynamicLibrary::Open(std::string(RIG_BIN_DIR) + "/addon/addon_f1.so", &error);
    if (!lib) {
        std::fprintf(stderr, "slew_probe: %s\n", error.c_str());
        return 1;
    }
    AddonFunctions fn;
    if (!ResolveAddonFunctions([&](const char* name) { return lib->Symbol(name); }, fn))
        return 1;
    tagSETTING_DATA setting{};
    fn.GetDefaultSettingData(u"F1_2020.exe", &setting.body, &setting.chair, &setting.bodyBase,
                             &setting.game);
    setting.body.BODY_RATE_FR *= strength;
    setting.body.BODY_RATE_FL *= strength;
    setting.body.BODY_RATE_UD *= strength;
    setting.chair.CHAIR_RATE_FB *= strength;
    setting.chair.CHAIR_RATE_RL *= strength;

    const player::SyntheticDrive drive;
    for (int tickMs : {30, 10}) {
        platform::ManualClock clock(1000);
        platform::SetClockForTesting(&clock);
        engine::MotionCueing cueing;
        ActuatorSetting layout = settings::DefaultActuatorSetting();
        cueing.SetActuatorSetting(&layout);
        cueing.SetState(&setting.body, &setting.chair, &setting.bodyBase, nullptr);
        FastestMove sink(cueing);
        sink.tickMs = tickMs;
        BoardInfo board{};
        addon::f1::LapState lap;
        const addon::f1::GameRules rules = addon::f1::RulesForExe(u"F1_2020.exe");
        const int ticks = static_cast<int>(drive.loopSeconds() * 1000.0 / tickMs);
        for (int t = 0; t < ticks; ++t) {
            const auto packet = player::EncodeF1MotionPacket(drive.At(t * tickMs / 1000.0));
            PhysicsData sample{};
            sink.now = t * tickMs / 1000.0;
            clock.Advance(static_cast<std::uint64_t>(tickMs));
            if (addon::f1::DecodeDatagram(addon::ByteView(packet.data(), packet.size()), rules, lap,
                                          sample)) {
                cueing.Step(&sample.motion, &sample.status, &board, 0, nullptr, sink);
            }
        }
        platform::SetClockForTesting(nullptr);
        std::printf(
            "drive %.0f s, %d ms ticks, strength %.2f: fastest target change %.0f "
            "counts/s (slot %d at %.2f s); engine slew limit %d counts/s\n",
            drive.loopSeconds(), tickMs, strength, sink.fastest, sink.fastestSlot, sink.fastestAt,
            engine::kDefaultSlewLimit);
    }
    return 0;
}
