#pragma once

/// Synthetic key input (to be implemented).
///
/// A uinput device that presses and releases Escape, used where the program dismisses a game's
/// pause menu. Reports failure when /dev/uinput cannot be opened.
namespace platform {}
