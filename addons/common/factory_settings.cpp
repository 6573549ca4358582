/*
 * Fills whichever setting groups the caller passed with factory values. Mode, speed, acceleration
 * and averaging figures are fixed for all addons. The rates, and the game port, buffer size and
 * sampling interval, come from the caller's description and the matched executable.
 */
#include "factory_settings.h"

namespace addon {

void WriteFactorySettings(const BodyRates& bodyRates, const ChairRates& chairRates,
                          const GameDefaults& game, BodySetting* body, ChairSetting* chair,
                          BodyBaseSetting* base, GameSetting* gameSetting) {
    // A null group is skipped, so a caller can ask for any subset.
    if (body != nullptr) {
        body->BODY_MODE = 1;
        body->BODY_AMSD_SPEED = 125;
        body->BODY_AMSD_ACCEL = 1500;
        body->BODY_AMSD_SLOWDOWN = 1500;
        body->BODY_AVG = 2;
        // For the Assetto Corsa adapter, the rates {0.6, 0.6, 0.0} become 0.6 front-back, 0.6
        // left-right and 0.0 up-down.
        body->BODY_RATE_FR = bodyRates.frontBack;
        body->BODY_RATE_FL = bodyRates.leftRight;
        body->BODY_RATE_UD = bodyRates.upDown;
        body->BODY_EFFECT = 1;
    }
    if (chair != nullptr) {
        chair->CHAIR_MODE = 1;
        chair->CHAIR_AMSD_SPEED = 250;
        chair->CHAIR_AMSD_ACCEL = 1500;
        chair->CHAIR_AMSD_SLOWDOWN = 1500;
        chair->CHAIR_AMSD2_SPEED = 125;
        chair->CHAIR_AMSD2_ACCEL = 1500;
        chair->CHAIR_AMSD2_SLOWDOWN = 1500;
        chair->CHAIR_AVG = 10;
        chair->CHAIR_RATE_FB = chairRates.frontBack;
        chair->CHAIR_RATE_RL = chairRates.rightLeft;
        chair->CHAIR_RATE_R_R = chairRates.rotateRear;
        chair->CHAIR_RATE_R_F = chairRates.rotateFront;
        chair->CHAIR_SLIDE_S = chairRates.slideStart;
        chair->seatEffect = 1;
    }
    if (base != nullptr) {
        base->BODYBASE_MODE = 1;
        base->BODYBASE_F_AMSD_SPEED = 125;
        base->BODYBASE_F_AMSD_ACCEL = 1500;
        base->BODYBASE_F_AMSD_SLOWDOWN = 1500;
        base->BODYBASE_R_AMSD_SPEED = 125;
        base->BODYBASE_R_AMSD_ACCEL = 1500;
        base->BODYBASE_R_AMSD_SLOWDOWN = 1500;
    }
    if (gameSetting != nullptr) {
        // The first four bytes (two UTF-16 units) are cleared together, as the int the record
        // starts with; the host then reads GAME_USER as empty.
        gameSetting->GAME_USER[0] = 0;
        gameSetting->GAME_USER[1] = 0;
        gameSetting->GAME_PORT = game.port;
        // The Assetto Corsa entries carry -1 here, so their buffer size stays as the caller had
        // it, while port becomes 0 and sampling 10.
        if (game.bufferSize >= 0)
            gameSetting->GAME_DATA_BUFF_SIZE = game.bufferSize;
        gameSetting->GAME_SAMPLING = game.samplingMs;
        gameSetting->GAME_D_TIME = 0;
    }
}

}  // namespace addon
