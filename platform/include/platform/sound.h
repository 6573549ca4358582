#pragma once

/// Beep (to be implemented).
///
/// Plays an ALSA tone of a given frequency (Hz) and length (ms); silent, and still taking the
/// length of time, when there is no sound device.
namespace platform {}
