#pragma once

#include <memory>
#include <string>

namespace platform {

/// A virtual keyboard (a uinput device) that presses Escape, used where the program dismisses
/// a game when its driving-time limit is reached. Needs write access to /dev/uinput (root, or
/// a udev rule for the user); without it Open() fails with the reason.
class SyntheticKeyboard {
  public:
    /// Creates the device. nullptr when /dev/uinput cannot be opened or set up; `whyNot`
    /// (when given) receives the reason.
    static std::unique_ptr<SyntheticKeyboard> Open(std::string* whyNot = nullptr);

    ~SyntheticKeyboard();
    SyntheticKeyboard(const SyntheticKeyboard&) = delete;
    SyntheticKeyboard& operator=(const SyntheticKeyboard&) = delete;

    /// Escape down (with its scan code), a hold of `holdMs`, Escape up. False when the events
    /// could not be written.
    bool PressEscape(int holdMs);

  private:
    explicit SyntheticKeyboard(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// Presses Escape on a process-wide virtual keyboard made on first use. When the device cannot
/// be made this does nothing, and says why on stderr once.
bool PressEscapeKey(int holdMs);

}  // namespace platform
