#include "serial_line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform::detail {
namespace {

bool Get(int fd, termios2& tio) {
    return ::ioctl(fd, TCGETS2, &tio) == 0;
}

void SetRate(termios2& tio, int baud) {
    // BOTHER takes the rate from c_ispeed/c_ospeed as a plain number, so 250000 and 1000000
    // work although no B constant exists for them. The input rate follows the output rate.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
}

bool SetAndCheck(int fd, const termios2& wanted, int baud) {
    if (::ioctl(fd, TCSETS2, &wanted) != 0)
        return false;
    // Drivers round or silently ignore rates they cannot make; read back what took effect.
    termios2 now{};
    if (!Get(fd, now))
        return false;
    long got = static_cast<long>(now.c_ospeed);
    long diff = got > baud ? got - baud : baud - got;
    return diff * 100 <= baud * 3L;  // UARTs tolerate a few percent of rate error
}

}  // namespace

bool ApplyRawLine(int fd, int baud) {
    if (baud <= 0)
        return false;
    termios2 tio{};
    if (!Get(fd, tio))
        return false;
    tio.c_iflag = 0;  // no break, parity, strip, CR/NL or XON/XOFF handling
    tio.c_oflag = 0;  // bytes go out as they are
    tio.c_lflag = 0;  // no echo, no line editing, no signals
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    SetRate(tio, baud);
    return SetAndCheck(fd, tio, baud);
}

bool ApplyBaud(int fd, int baud) {
    if (baud <= 0)
        return false;
    termios2 tio{};
    if (!Get(fd, tio))
        return false;
    SetRate(tio, baud);
    return SetAndCheck(fd, tio, baud);
}

int CurrentBaud(int fd) {
    termios2 tio{};
    if (!Get(fd, tio))
        return -1;
    return static_cast<int>(tio.c_ospeed);
}

}  // namespace platform::detail
