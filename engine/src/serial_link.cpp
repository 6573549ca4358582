#include "serial_link.h"

#include <vector>

namespace engine {

bool SerialLink::Open(int baud, int portNumber) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_.clear();
    if (portNumber == 0) {
        return SearchLocked(baud);
    }
    return OpenPortLocked(baud, portNumber, &lastError_);
}

std::string SerialLink::lastError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

bool SerialLink::OpenPortLocked(int baud, int portNumber, std::string* error) {
    port_.reset();
    if (portNumber < 1 || portNumber > 255) {
        return false;
    }
    // Port number n is the n-th serial candidate of this machine.
    const std::string path = platform::SerialPortPath(portNumber);
    if (path.empty()) {
        return false;
    }
    std::string why;
    port_ = platform::SerialPort::Open(path, baud, &why);
    if (!port_) {
        // A search collects one reason per device (it may come round to the first one again).
        if (error != nullptr && error->find(why) == std::string::npos)
            *error += (error->empty() ? "" : "; ") + why;
        return false;
    }
    baud_ = baud;
    portNumber_ = portNumber;
    return true;
}

bool SerialLink::SearchLocked(int baud) {
    // After a success the same port is tried once more before the search moves on, so a board
    // that needs a second attempt (e.g. the other baud rate) is not skipped.
    if (retryCount_ > 0 && retryCount_ < kRetryLimit) {
        ++retryCount_;
        return OpenPortLocked(baud, lastPort_, &lastError_);
    }
    retryCount_ = 0;
    const std::vector<std::string> candidates = platform::SerialPortCandidates();
    if (candidates.empty()) {
        port_.reset();
        return false;
    }
    bool available[256] = {};
    for (std::size_t i = 0; i < candidates.size() && i < 255; ++i) {
        available[i + 1] = true;
    }
    for (int n = 0; n < 256; ++n) {
        lastPort_ = (lastPort_ <= 0 || lastPort_ >= 255) ? 1 : lastPort_ + 1;
        if (available[lastPort_] && OpenPortLocked(baud, lastPort_, &lastError_)) {
            retryCount_ = 1;
            lastError_.clear();
            return true;
        }
    }
    return false;
}

void SerialLink::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    port_.reset();
}

bool SerialLink::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_ != nullptr;
}

bool SerialLink::GetSetting(int out[2]) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port_ || out == nullptr) {
        return false;
    }
    out[0] = baud_;
    out[1] = portNumber_;
    return true;
}

int SerialLink::OutputQueued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_ ? port_->OutputQueued() : 0;
}

int SerialLink::baud() {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_ ? baud_ : 0;
}

bool SerialLink::Write(const std::uint8_t* data, std::size_t len, int timeoutMs, bool drain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port_) {
        return false;
    }
    bool whole = false;
    if (timeoutMs > 0) {
        // The port waits for the device itself; what it has not taken by then is a time-out.
        whole = port_->Write(data, len, timeoutMs, drain) == static_cast<int>(len);
    } else {
        // No limit while the device keeps taking bytes; a device that takes none for a whole
        // slice has stopped, and waiting on would hold the caller for good.
        std::size_t done = 0;
        int n = 0;
        do {
            n = port_->Write(data + done, len - done, kStalledWriteMs, drain);
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        } while (n > 0 && done < len);
        whole = done == len;
    }
    if (!whole) {
        LoseLocked();
    }
    return whole;
}

void SerialLink::LoseLocked() {
    // The board has part of a frame at most: whatever this port sent next would be read as the
    // rest of it. The unsent rest is dropped and the port closed, so the next request fails and
    // the caller reconnects, as after a broken TCP connection.
    if (port_) {
        port_->DiscardOutput();
        port_.reset();
    }
}

void SerialLink::Drain() {
    std::shared_ptr<platform::SerialPort> port;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        port = port_;
    }
    if (port && !port->Drain()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port_ == port) {
            LoseLocked();
        }
    }
}

int SerialLink::Read(std::uint8_t* out, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port_) {
        return -1;
    }
    return port_->Read(out, size);
}

}  // namespace engine
