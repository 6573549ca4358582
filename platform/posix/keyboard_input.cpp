#include "platform/keyboard_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct CodeMap {
    int code;
    std::uint32_t vk;
};

// Keys outside the contiguous letter, digit and function-key runs handled in code.
constexpr CodeMap kTable[] = {
    {KEY_ESC, 0x1B},        {KEY_BACKSPACE, 0x08}, {KEY_TAB, 0x09},        {KEY_ENTER, 0x0D},
    {KEY_SPACE, 0x20},      {KEY_LEFTSHIFT, 0xA0}, {KEY_RIGHTSHIFT, 0xA1}, {KEY_LEFTCTRL, 0xA2},
    {KEY_RIGHTCTRL, 0xA3},  {KEY_LEFTALT, 0xA4},   {KEY_RIGHTALT, 0xA5},   {KEY_LEFTMETA, 0x5B},
    {KEY_RIGHTMETA, 0x5C},  {KEY_COMPOSE, 0x5D},   {KEY_CAPSLOCK, 0x14},   {KEY_NUMLOCK, 0x90},
    {KEY_SCROLLLOCK, 0x91}, {KEY_PAUSE, 0x13},     {KEY_SYSRQ, 0x2C},      {KEY_INSERT, 0x2D},
    {KEY_DELETE, 0x2E},     {KEY_HOME, 0x24},      {KEY_END, 0x23},        {KEY_PAGEUP, 0x21},
    {KEY_PAGEDOWN, 0x22},   {KEY_LEFT, 0x25},      {KEY_UP, 0x26},         {KEY_RIGHT, 0x27},
    {KEY_DOWN, 0x28},       {KEY_KP0, 0x60},       {KEY_KP1, 0x61},        {KEY_KP2, 0x62},
    {KEY_KP3, 0x63},        {KEY_KP4, 0x64},       {KEY_KP5, 0x65},        {KEY_KP6, 0x66},
    {KEY_KP7, 0x67},        {KEY_KP8, 0x68},       {KEY_KP9, 0x69},        {KEY_KPASTERISK, 0x6A},
    {KEY_KPPLUS, 0x6B},     {KEY_KPMINUS, 0x6D},   {KEY_KPDOT, 0x6E},      {KEY_KPSLASH, 0x6F},
    {KEY_KPENTER, 0x0D},    {KEY_SEMICOLON, 0xBA}, {KEY_EQUAL, 0xBB},      {KEY_COMMA, 0xBC},
    {KEY_MINUS, 0xBD},      {KEY_DOT, 0xBE},       {KEY_SLASH, 0xBF},      {KEY_GRAVE, 0xC0},
    {KEY_LEFTBRACE, 0xDB},  {KEY_BACKSLASH, 0xDC}, {KEY_RIGHTBRACE, 0xDD}, {KEY_APOSTROPHE, 0xDE},
    {KEY_102ND, 0xE2},
};

// Letters are not contiguous in Linux codes (they follow the keyboard rows).
constexpr int kLetterCodes[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};

}  // namespace

std::uint32_t VirtualKeyFromLinuxCode(int code) {
    if (code >= KEY_1 && code <= KEY_9)
        return 0x31 + static_cast<std::uint32_t>(code - KEY_1);
    if (code == KEY_0)
        return 0x30;
    if (code >= KEY_F1 && code <= KEY_F10)
        return 0x70 + static_cast<std::uint32_t>(code - KEY_F1);
    if (code == KEY_F11)
        return 0x7A;
    if (code == KEY_F12)
        return 0x7B;
    if (code >= KEY_F13 && code <= KEY_F24)
        return 0x7C + static_cast<std::uint32_t>(code - KEY_F13);
    for (int i = 0; i < 26; ++i) {
        if (kLetterCodes[i] == code)
            return 0x41 + static_cast<std::uint32_t>(i);
    }
    for (const CodeMap& m : kTable) {
        if (m.code == code)
            return m.vk;
    }
    return 0;
}

bool KeyboardHasVirtualKey(std::uint32_t vk) {
    for (int code = 1; code <= KEY_MAX; ++code) {
        if (vk != 0 && VirtualKeyFromLinuxCode(code) == vk)
            return true;
    }
    return false;
}

bool IsExtendedLinuxCode(int code) {
    switch (code) {
        case KEY_RIGHTCTRL:
        case KEY_RIGHTALT:
        case KEY_INSERT:
        case KEY_DELETE:
        case KEY_HOME:
        case KEY_END:
        case KEY_PAGEUP:
        case KEY_PAGEDOWN:
        case KEY_LEFT:
        case KEY_UP:
        case KEY_RIGHT:
        case KEY_DOWN:
        case KEY_KPENTER:
        case KEY_KPSLASH:
        case KEY_LEFTMETA:
        case KEY_RIGHTMETA:
        case KEY_COMPOSE:
        case KEY_NUMLOCK:
        case KEY_SYSRQ:
            return true;
        default:
            return false;
    }
}

bool KeyMapper::Map(int code, int value, KeyEvent& out) {
    const bool down = value != 0;
    if (code == KEY_LEFTALT)
        leftAlt_ = down;
    if (code == KEY_RIGHTALT)
        rightAlt_ = down;
    const std::uint32_t vk = VirtualKeyFromLinuxCode(code);
    if (vk == 0)
        return false;
    out.virtualKey = vk;
    out.flags = 0;
    if (IsExtendedLinuxCode(code))
        out.flags |= kKeyFlagExtended;
    // The Alt state after this event: an Alt press carries the flag itself, its release not.
    if (leftAlt_ || rightAlt_)
        out.flags |= kKeyFlagAltDown;
    if (!down)
        out.flags |= kKeyFlagUp;
    return true;
}

struct KeyboardInput::Impl {
    // One place key events come from: a device read through libevdev, or a stream of raw
    // input_event records (dev null) such as a pipe from a forwarder.
    struct Source {
        libevdev* dev = nullptr;
        int fd = -1;
        std::vector<unsigned char> partial;  // a record split across reads (streams only)
    };

    std::mutex mutex;  // guards Start/Stop against each other
    std::thread thread;
    std::vector<Source> sources;
    int wakeFd = -1;
    std::atomic<bool> running{false};

    void CloseSources() {
        for (Source& s : sources) {
            if (s.dev != nullptr)
                libevdev_free(s.dev);
            ::close(s.fd);
        }
        sources.clear();
        if (wakeFd >= 0)
            ::close(wakeFd);
        wakeFd = -1;
    }

    // Starts the reading thread over `sources`; false, with everything closed, when it cannot.
    bool Launch(Handler handler) {
        if (sources.empty())
            return false;
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            CloseSources();
            return false;
        }
        running.store(true);
        try {
            thread = std::thread([this, h = std::move(handler)] { Read(h); });
        } catch (...) {
            running.store(false);
            CloseSources();
            return false;
        }
        return true;
    }

    void Read(const Handler& handler) {
        KeyMapper mapper;
        std::vector<pollfd> fds;
        fds.push_back({wakeFd, POLLIN, 0});
        for (const Source& s : sources)
            fds.push_back({s.fd, POLLIN, 0});
        while (running.load()) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[0].revents != 0)
                break;  // Stop() woke us
            for (size_t i = 1; i < fds.size(); ++i) {
                const short ev = fds[i].revents;
                if (ev == 0)
                    continue;
                Source& src = sources[i - 1];
                // Read what is there first: a stream whose writer has gone may still hold
                // events.
                bool open = true;
                if ((ev & POLLIN) != 0)
                    open = src.dev != nullptr ? DrainDevice(src.dev, mapper, handler)
                                              : DrainStream(src, mapper, handler);
                if (!open || (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                    fds[i].fd = -1;  // unplugged or ended: poll ignores negative descriptors
            }
        }
    }

    static void Deliver(const input_event& ev, KeyMapper& mapper, const Handler& handler) {
        if (ev.type != EV_KEY)
            return;
        KeyEvent out;
        if (mapper.Map(ev.code, ev.value, out))
            handler(out);
    }

    // Reads whole input_event records from a stream; false at its end or on an error.
    static bool DrainStream(Source& src, KeyMapper& mapper, const Handler& handler) {
        unsigned char buf[64 * sizeof(input_event)];
        for (;;) {
            const ssize_t n = ::read(src.fd, buf, sizeof buf);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            src.partial.insert(src.partial.end(), buf, buf + n);
            size_t used = 0;
            while (src.partial.size() - used >= sizeof(input_event)) {
                input_event ev{};
                std::memcpy(&ev, src.partial.data() + used, sizeof ev);
                used += sizeof ev;
                Deliver(ev, mapper, handler);
            }
            src.partial.erase(src.partial.begin(),
                              src.partial.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }

    // Reads a device through libevdev, catching up after dropped events; false once it is gone.
    static bool DrainDevice(libevdev* dev, KeyMapper& mapper, const Handler& handler) {
        input_event ev{};
        unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int rc = libevdev_next_event(dev, flag, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                flag = LIBEVDEV_READ_FLAG_SYNC;  // events dropped: catch up on the state
            } else if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                if (flag == LIBEVDEV_READ_FLAG_SYNC && ev.type == EV_SYN) {
                    flag = LIBEVDEV_READ_FLAG_NORMAL;
                }
            } else if (rc == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC) {
                flag = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            } else {
                return rc == -EAGAIN || rc == -EINTR;
            }
            Deliver(ev, mapper, handler);
        }
    }
};

KeyboardInput::KeyboardInput() : impl_(std::make_unique<Impl>()) {}

KeyboardInput::~KeyboardInput() {
    Stop();
}

bool KeyboardInput::Start(Handler handler, const char* directory) {
    Stop();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A null folder means the default one; the device paths below are built from the same
    // string, so it is resolved once here.
    const std::string folder = directory != nullptr ? directory : "/dev/input";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "event", 5) != 0)
            continue;
        const std::string path = folder + "/" + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;  // typically no permission
        libevdev* dev = nullptr;
        // A keyboard has letter keys; mice, pads and power buttons do not.
        if (libevdev_new_from_fd(fd, &dev) == 0 && libevdev_has_event_type(dev, EV_KEY) &&
            libevdev_has_event_code(dev, EV_KEY, KEY_A) &&
            libevdev_has_event_code(dev, EV_KEY, KEY_F9)) {
            impl_->sources.push_back({dev, fd, {}});
        } else {
            if (dev != nullptr)
                libevdev_free(dev);
            ::close(fd);
        }
    }
    ::closedir(dir);
    return impl_->Launch(std::move(handler));
}

bool KeyboardInput::StartOnStreams(Handler handler, std::vector<int> descriptors) {
    Stop();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (const int fd : descriptors) {
        if (fd < 0)
            continue;
        // The reading thread must never block on one stream while others have events.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        impl_->sources.push_back({nullptr, fd, {}});
    }
    return impl_->Launch(std::move(handler));
}

bool KeyboardInput::Stop() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->thread.joinable())
        return false;
    impl_->running.store(false);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
    impl_->thread.join();
    impl_->CloseSources();
    return true;
}

bool KeyboardInput::Running() const {
    return impl_->running.load();
}

}  // namespace platform
