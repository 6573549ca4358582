#include "gt_motion_settings.h"

#include "factory_settings.h"
#include "settings/hardware_setting_files.h"
#include "settings/ini_file_motion.h"

namespace gtmotion {

tagSETTING_DATA FactoryGameSetting() {
    tagSETTING_DATA s{};
    // Console telemetry is smooth and arrives at 60 Hz: the body rates of the other UDP games,
    // and a sampling interval of one packet.
    const addon::BodyRates body{2.0, 1.0, 0.5};
    const addon::GameDefaults game{33740, -1, 16};
    addon::WriteFactorySettings(body, addon::kCommonChairRates, game, &s.body, &s.chair,
                                &s.bodyBase, &s.game);
    s.shiftShock.SHIFTSHOCK_VALID = 0;
    return s;
}

MotionSettings LoadMotionSettings(const std::filesystem::path& folder) {
    MotionSettings out;
    out.com = settings::DefaultComSetting();
    out.actuator = settings::DefaultActuatorSetting();
    settings::CIniFileComSetting com;
    if (com.BuildPath(folder) == 1)
        com.Load(&out.com);
    settings::CIniFileActuatorSetting actuator;
    if (actuator.BuildPath(folder) == 1)
        actuator.Load(&out.actuator);
    const tagSETTING_DATA defaults = FactoryGameSetting();
    out.game = defaults;
    settings::CIniFileSetting game;
    if (game.BuildPath(folder) == 1)
        game.Load(kGameSection, &out.game, &defaults);
    return out;
}

}  // namespace gtmotion
