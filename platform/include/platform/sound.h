#pragma once

namespace platform {

/// Plays a sine tone of `frequencyHz` for `durationMs` on the default sound device and returns
/// once it has been heard. Without a usable sound device the call is silent but still takes
/// `durationMs`, so a caller's rhythm stays the same; the first such failure writes one line to
/// stderr, later ones stay quiet. Returns whether the tone was played.
///
/// Lives in the separate `platform_sound` library so that only programs that beep link ALSA.
bool Beep(unsigned frequencyHz, unsigned durationMs);

}  // namespace platform
