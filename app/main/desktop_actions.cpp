#include "desktop_actions.h"

#include "platform/sound.h"

namespace rigwin {

void DeviceToneSink::Play(unsigned frequencyHz, unsigned durationMs) {
    platform::Beep(frequencyHz, durationMs);
}

}  // namespace rigwin
