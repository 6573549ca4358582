#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// Global keyboard input: key events of every keyboard in /dev/input, read through libevdev and
/// translated to the virtual-key numbers and flag bits the control program's hot-keys use.
///
/// The devices are read, never grabbed, so every key still reaches the application that has
/// the focus. Reading them needs permission (the `input` group or a udev rule, see README).
namespace platform {

/// Flag bits of a key event, as a low-level keyboard hook reports them.
inline constexpr std::uint32_t kKeyFlagExtended = 0x01;  ///< key of the extended block
inline constexpr std::uint32_t kKeyFlagAltDown = 0x20;   ///< an Alt key is held
inline constexpr std::uint32_t kKeyFlagUp = 0x80;        ///< the key is being released

/// Virtual-key numbers of the keys the control program's hot-keys use.
inline constexpr std::uint32_t kVirtualKeyF9 = 0x78;
inline constexpr std::uint32_t kVirtualKeyF12 = 0x7B;
inline constexpr std::uint32_t kVirtualKeyLeftShift = 0xA0;
inline constexpr std::uint32_t kVirtualKeyRightShift = 0xA1;

/// One key event after translation.
struct KeyEvent {
    std::uint32_t virtualKey = 0;  ///< virtual-key number (F9 120, F12 123, left Shift 160 ...)
    std::uint32_t flags = 0;       ///< kKeyFlag* bits
};

/// Virtual-key number of a Linux key code (linux/input-event-codes.h), 0 when it has none.
std::uint32_t VirtualKeyFromLinuxCode(int code);

/// True when some key of a keyboard gives virtual key `vk` (false for numbers no key sends).
bool KeyboardHasVirtualKey(std::uint32_t vk);

/// True for keys a PC keyboard sends with the extended prefix (right Ctrl/Alt, the navigation
/// block, numpad Enter and divide, the Windows and menu keys).
bool IsExtendedLinuxCode(int code);

/// Turns raw key events into KeyEvents, keeping track of the Alt keys.
class KeyMapper {
  public:
    /// `value`: 0 release, 1 press, 2 auto-repeat (reported as another press). False, with
    /// `out` untouched, for codes without a virtual key.
    bool Map(int code, int value, KeyEvent& out);

  private:
    bool leftAlt_ = false;
    bool rightAlt_ = false;
};

/// Reads every keyboard on a thread of its own and hands each translated event to a handler.
class KeyboardInput {
  public:
    /// Called on the reading thread for every key event (down, repeat and up).
    using Handler = std::function<void(const KeyEvent&)>;

    KeyboardInput();
    ~KeyboardInput();
    KeyboardInput(const KeyboardInput&) = delete;
    KeyboardInput& operator=(const KeyboardInput&) = delete;

    /// Opens every readable keyboard under `directory` (event* nodes) and starts reading.
    /// False, with nothing running, when no keyboard can be read (missing devices or no
    /// permission). Starting again restarts with the new handler.
    bool Start(Handler handler, const char* directory = "/dev/input");
    /// Reads from open descriptors that deliver raw `input_event` records without being
    /// device nodes: a pipe or socket from a forwarder (a keyboard of another machine, tests).
    /// Takes ownership of them (they are closed by Stop, or at once when starting fails) and
    /// makes them non-blocking. A stream that ends is dropped; reading goes on until Stop.
    /// False when there is no descriptor. Starting again restarts.
    bool StartOnStreams(Handler handler, std::vector<int> descriptors);
    /// Stops reading and closes the devices; true when it was running.
    bool Stop();
    bool Running() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
