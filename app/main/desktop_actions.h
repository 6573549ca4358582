/// @file desktop_actions.h
/// @brief The program actions of the installed window program: outside programs started from
/// the program folder and the pause tones on the sound device.
#pragma once

#include "core/pause_beeper.h"
#include "program_actions.h"

namespace rigwin {

/// Tones on the platform's sound device (silent without one).
class DeviceToneSink final : public core::ToneSink {
  public:
    void Play(unsigned frequencyHz, unsigned durationMs) override;
};

class DesktopActions final : public ProgramActions {
  public:
    DesktopActions() : beeper_(sink_) {}

    void PauseChanged(bool paused) override { beeper_.SetPaused(paused); }

  private:
    DeviceToneSink sink_;
    core::PauseBeeper beeper_;
};

}  // namespace rigwin
