/*
 * Creates a virtual keyboard through the Linux uinput device that can press only Escape.
 * PressEscapeKey opens that device once per process and reuses it for every later press. Each
 * press writes a scan-code event, the key-down state and a sync report, holds the key for the
 * asked time, then writes the same three events for the release.
 */
#include "platform/synthetic_keys.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/thread.h"

namespace platform {

namespace {

// Sent with MSC_SCAN before each KEY_ESC change, as a physical keyboard reports the scan code
// alongside the key.
constexpr int kEscapeScanCode = 0x01;  // set 1 scan code of Escape

// Writes one input_event per call; a short write counts as failure.
bool Emit(int fd, unsigned short type, unsigned short code, int value) {
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return ::write(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// The keyboard object is made before the set-up calls so that on failure its destructor closes the
// descriptor. The key and scan capabilities must be declared before UI_DEV_SETUP and
// UI_DEV_CREATE.
std::unique_ptr<SyntheticKeyboard> SyntheticKeyboard::Open(std::string* whyNot) {
    const int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (whyNot)
            *whyNot = Reason("cannot open /dev/uinput");
        return nullptr;
    }
    std::unique_ptr<SyntheticKeyboard> kb(new SyntheticKeyboard(fd));
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::snprintf(setup.name, sizeof setup.name, "rig escape key");
    if (::ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || ::ioctl(fd, UI_SET_KEYBIT, KEY_ESC) < 0 ||
        ::ioctl(fd, UI_SET_EVBIT, EV_MSC) < 0 || ::ioctl(fd, UI_SET_MSCBIT, MSC_SCAN) < 0 ||
        ::ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ::ioctl(fd, UI_DEV_CREATE) < 0) {
        if (whyNot)
            *whyNot = Reason("cannot set up the uinput device");
        return nullptr;
    }
    return kb;
}

SyntheticKeyboard::~SyntheticKeyboard() {
    if (fd_ >= 0) {
        ::ioctl(fd_, UI_DEV_DESTROY);
        ::close(fd_);
    }
}

// The release is sent even if the press failed, so the key is not left held down; the result is
// true only when all six writes succeeded.
bool SyntheticKeyboard::PressEscape(int holdMs) {
    bool ok = Emit(fd_, EV_MSC, MSC_SCAN, kEscapeScanCode) && Emit(fd_, EV_KEY, KEY_ESC, 1) &&
              Emit(fd_, EV_SYN, SYN_REPORT, 0);
    SleepMs(holdMs);
    ok = Emit(fd_, EV_MSC, MSC_SCAN, kEscapeScanCode) && Emit(fd_, EV_KEY, KEY_ESC, 0) &&
         Emit(fd_, EV_SYN, SYN_REPORT, 0) && ok;
    return ok;
}

// The mutex serialises the first open and every press. Because `tried` stays set, a failed open is
// never retried, and later calls return false at once.
bool PressEscapeKey(int holdMs) {
    static std::mutex mutex;
    static std::unique_ptr<SyntheticKeyboard> keyboard;
    static bool tried = false;
    std::lock_guard lock(mutex);
    if (!tried) {
        tried = true;
        std::string why;
        keyboard = SyntheticKeyboard::Open(&why);
        // Without the device the key press is skipped; say so once rather than per press.
        if (!keyboard)
            std::fprintf(stderr, "Escape key press disabled: %s\n", why.c_str());
    }
    if (!keyboard)
        return false;
    return keyboard->PressEscape(holdMs);
}

}  // namespace platform
