/*
 * Builds readable texts for controller link failures: opens that failed over TCP, serial, EtherCAT
 * or Motionnet, a UDP board search still waiting, boards that do not answer, and links that broke.
 * Each function picks its wording from the settings record that was tried and uses an OS error
 * text when one is given. For serial ports it asks the platform layer which devices exist, so the
 * text can name them.
 */
#include "core/link_failure_texts.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/socket.h"
#include "platform/tcp_stream.h"
#include "platform/text.h"

namespace core {

namespace {

// Comma-separated list; an empty vector gives an empty string.
std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

const char* const kSerialHint =
    " (is the controller plugged in and powered, and may this user open it: usually the "
    "dialout group)";

}  // namespace

std::string AddressText(unsigned int ip, int port) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%d", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF,
                  (ip >> 8) & 0xFF, ip & 0xFF, port);
    return text;
}

std::string PortOpenFailure(const ComSetting& tried, const std::string& osError) {
    if (tried.TYPE == kComTypeTcp) {
        // The port range is checked before the OS error, so a bad port number is reported even
        // when an error text came with it.
        if (tried.TCP_PORT <= 0 || tried.TCP_PORT > 65535)
            return "TCP port " + std::to_string(tried.TCP_PORT) + " is not a port number (1-65535)";
        if (!osError.empty())
            return "no connection to " + osError;
        return "no connection to " +
               AddressText(static_cast<unsigned int>(tried.TCP_IP), tried.TCP_PORT) +
               " (is the controller on and reachable, and is the address right?)";
    }
    // With PORT 0 every candidate was tried, so the OS error gets a lead-in; for a chosen port it
    // stands alone.
    if (!osError.empty())
        return tried.PORT == 0 ? "no serial device opened: " + osError : osError;
    const std::vector<std::string> candidates = platform::SerialPortCandidates();
    if (tried.PORT == 0) {
        if (candidates.empty())
            return "no serial device found (ttyACM*, ttyUSB* or a ttyS* with a UART)";
        return "none of " + Join(candidates) + " opened" + kSerialHint;
    }
    const std::string path = platform::SerialPortPath(tried.PORT);
    // An empty path means the number names no device; the text then gives the count of devices
    // that exist and lists them, or no list when there are none.
    if (path.empty()) {
        return "serial port " + std::to_string(tried.PORT) + " does not exist: this machine has " +
               std::to_string(candidates.size()) + " serial device(s)" +
               (candidates.empty() ? std::string() : " (" + Join(candidates) + ")");
    }
    return path + " did not open" + kSerialHint;
}

std::string BoardSearchProgress(int udpPort, std::uint64_t searchingForMs) {
    std::string text =
        "asking " + AddressText(static_cast<unsigned int>(platform::BroadcastAddress()), udpPort) +
        " for controllers";
    // Rounded down to whole 5 s steps so the text changes only every 5 s: 12300 ms gives 10 s, and
    // under 5000 ms nothing is added.
    const std::uint64_t seconds = searchingForMs / 5000 * 5;
    if (seconds > 0)
        text += ", none answered in " + std::to_string(seconds) + " s";
    return text;
}

std::string NoBoardAnswerOn(const std::string& devicePath) {
    return "no answer from a controller on " + devicePath + "; trying the next serial device";
}

std::string FieldBusOpenFailure(const ComSetting& tried) {
    // The drivers answer an open with a bare failure: name what was asked of them and what
    // usually stands in the way.
    if (tried.TYPE == kComTypeEtherCat) {
        const std::string adapter =
            platform::Utf16ToUtf8(platform::FixedView(tried.ECAT_DEVICE_NAME));
        if (adapter.empty()) {
            return "the EtherCAT driver did not open the bus: no network adapter is set (choose "
                   "one in the communication settings)";
        }
        return "the EtherCAT driver did not open the bus on adapter \"" + adapter +
               "\": the adapter does not exist or is down, the program may not send raw Ethernet "
               "frames (it needs CAP_NET_RAW or root), or no slave answered";
    }
    // Every type other than EtherCAT gets the Motionnet text.
    return "the Motionnet driver did not open the bus on line " +
           std::to_string(tried.MNET_LINE_NO) +
           ": the Motionnet board is missing or not set up, or another program uses it";
}

std::string NoBoardAnswer(const ComSetting& tried) {
    if (tried.TYPE == kComTypeTcp) {
        return "no answer from a controller at " +
               AddressText(static_cast<unsigned int>(tried.TCP_IP), tried.TCP_PORT);
    }
    // PORT 0, or a port number with no device path, falls back to "the serial port".
    const std::string where =
        tried.PORT == 0 ? std::string("the serial port") : platform::SerialPortPath(tried.PORT);
    return "no answer from a controller on " + (where.empty() ? "the serial port" : where);
}

std::string LinkBroke(const ComSetting& tried, const std::string& serialDevice) {
    if (tried.TYPE == kComTypeTcp) {
        char limit[16];
        // The send timeout is shown in seconds with one decimal.
        std::snprintf(limit, sizeof limit, "%.1f", platform::TcpStream::kSendTimeoutMs / 1000.0);
        return "lost the connection to the controller at " +
               AddressText(static_cast<unsigned int>(tried.TCP_IP), tried.TCP_PORT) +
               ": it was closed, or the controller took no data for " + limit + " s; reconnecting";
    }
    const std::string where = serialDevice.empty() ? std::string("the serial port") : serialDevice;
    return "lost the link to the controller on " + where +
           ": the port refused the request or did not take it in time; reconnecting";
}

}  // namespace core
