/*
 * Splits the host's byte stream into frames with a three-state machine (idle, content, check
 * character), decodes actuator frames into numeric fields and builds the board's answers. Feed
 * hands each finished frame to Complete, which classifies it by content, records it and appends an
 * ACK or a version reply unless the board is silent or the check character failed. The state lives
 * in BoardProtocol between Feed calls, so a frame may arrive across several reads; Reset discards
 * a partial one. ToJson turns each frame into the JSON line the simulator writes, and the
 * discovery helpers handle the separate UDP search datagram.
 */
#include "board_sim_core.h"

#include <cstdio>

namespace board_sim {
namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
// Longest content a host frame can have; anything longer is noise and is dropped.
constexpr std::size_t kMaxContent = 64;

// Only upper-case hexadecimal is accepted; a lower-case 'a' returns -1 and marks the frame's
// digits bad.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads @p n digits at @p pos; clears @p ok on a non-digit.
int Field(const std::string& s, std::size_t pos, std::size_t n, bool& ok) {
    // Digits accumulate most significant first: "05DC" gives ((0*16+5)*16+13)*16+12 = 1500.
    // DecodeContent's length checks keep pos + n within the string.
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = HexDigit(s[pos + i]);
        if (d < 0) {
            ok = false;
            return 0;
        }
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

const char* KindName(ReceivedFrame::Kind kind) {
    switch (kind) {
        case ReceivedFrame::Kind::kIs:
            return "is";
        case ReceivedFrame::Kind::kInit:
            return "init";
        case ReceivedFrame::Kind::kVersion:
            return "version";
        case ReceivedFrame::Kind::kLegacy:
            return "legacy";
        case ReceivedFrame::Kind::kCurrent:
            return "current";
        default:
            return "unknown";
    }
}

// Request frames carry only seq, frame and bcc_ok; actuator frames carry every field plus
// digits_ok, with mode left at -1 for legacy frames.
std::string ToJson(const ReceivedFrame& f, std::uint64_t seq) {
    char buf[512];
    const bool actuator =
        f.kind == ReceivedFrame::Kind::kLegacy || f.kind == ReceivedFrame::Kind::kCurrent;
    if (!actuator) {
        std::snprintf(buf, sizeof buf, "{\"seq\":%llu,\"frame\":\"%s\",\"bcc_ok\":%s}",
                      static_cast<unsigned long long>(seq), KindName(f.kind),
                      f.bccOk ? "true" : "false");
        return buf;
    }
    std::snprintf(buf, sizeof buf,
                  "{\"seq\":%llu,\"frame\":\"%s\",\"axis\":%d,\"accel\":%d,\"decel\":%d,"
                  "\"speed\":%d,\"position\":%d,\"vibration\":%d,\"period\":%d,\"amplitude\":%d,"
                  "\"mode\":%d,\"bcc_ok\":%s,\"digits_ok\":%s}",
                  static_cast<unsigned long long>(seq), KindName(f.kind), f.axis, f.accel, f.decel,
                  f.speed, f.position, f.vibration, f.period, f.amplitude, f.mode,
                  f.bccOk ? "true" : "false", f.digitsOk ? "true" : "false");
    return buf;
}

ReceivedFrame DecodeContent(const std::string& content) {
    ReceivedFrame f;
    f.content = content;
    // 23 characters is '!' plus axis 1, accel 4, decel 4, speed 4, position 4, vibration 1, period
    // 2 and amplitude 2 digits; the current form adds one mode digit for 24. Any other content is
    // returned as unknown with no fields decoded.
    if (content.size() == 23 && content[0] == '!') {
        f.kind = ReceivedFrame::Kind::kLegacy;
    } else if (content.size() == 24 && content[0] == '#') {
        f.kind = ReceivedFrame::Kind::kCurrent;
    } else {
        return f;
    }
    // One flag is shared by all fields: a bad digit zeroes that field and clears digitsOk, while
    // the remaining fields are still decoded.
    bool ok = true;
    f.axis = Field(content, 1, 1, ok);
    f.accel = Field(content, 2, 4, ok);
    f.decel = Field(content, 6, 4, ok);
    f.speed = Field(content, 10, 4, ok);
    f.position = Field(content, 14, 4, ok);
    f.vibration = Field(content, 18, 1, ok);
    f.period = Field(content, 19, 2, ok);
    f.amplitude = Field(content, 21, 2, ok);
    if (f.kind == ReceivedFrame::Kind::kCurrent) {
        f.mode = Field(content, 23, 1, ok);
    }
    f.digitsOk = ok;
    return f;
}

void BoardProtocol::Reset() {
    state_ = State::kIdle;
    content_.clear();
}

// Every completed frame is recorded, even with a bad check character or a silent board; only the
// answer is suppressed. Actuator and unknown frames get no answer at all.
void BoardProtocol::Complete(bool bccOk, std::vector<ReceivedFrame>& frames, std::string& reply) {
    ReceivedFrame f;
    if (content_ == "A9") {
        f.kind = ReceivedFrame::Kind::kIs;
    } else if (content_ == "R") {
        f.kind = ReceivedFrame::Kind::kInit;
    } else if (content_ == "&") {
        f.kind = ReceivedFrame::Kind::kVersion;
    } else {
        f = DecodeContent(content_);
    }
    // Set here as well because the three fixed requests do not go through DecodeContent.
    f.content = content_;
    f.bccOk = bccOk;
    frames.push_back(f);
    if (silent_ || !bccOk) {
        return;
    }
    switch (f.kind) {
        case ReceivedFrame::Kind::kIs:
        case ReceivedFrame::Kind::kInit:
            reply.push_back(static_cast<char>(kAck));
            break;
        case ReceivedFrame::Kind::kVersion: {
            std::string body = "&" + version_;
            // Starting from ETX and XORing the body gives the XOR of every byte after STX up to
            // and including ETX, the same span Feed checks on frames from the host.
            std::uint8_t bcc = kEtx;
            for (char c : body) {
                bcc ^= static_cast<std::uint8_t>(c);
            }
            reply.push_back(static_cast<char>(kStx));
            reply += body;
            reply.push_back(static_cast<char>(kEtx));
            reply.push_back(static_cast<char>(bcc));
            break;
        }
        default:
            break;
    }
}

void BoardProtocol::Feed(const std::uint8_t* data, std::size_t len,
                         std::vector<ReceivedFrame>& frames, std::string& reply) {
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint8_t b = data[i];
        switch (state_) {
            case State::kIdle:
                if (b == kStx) {
                    content_.clear();
                    // The host's check character covers the content and the ETX, so accumulation
                    // restarts at each STX.
                    bcc_ = 0;
                    state_ = State::kContent;
                }
                break;
            case State::kContent:
                if (b == kStx) {
                    content_.clear();  // a new frame starts; the broken one is dropped
                    bcc_ = 0;
                } else if (b == kEtx) {
                    bcc_ ^= b;
                    // The presence request is the one fixed frame without a check character.
                    if (content_ == "A9") {
                        Complete(true, frames, reply);
                        state_ = State::kIdle;
                    } else {
                        state_ = State::kBcc;
                    }
                } else if (content_.size() >= kMaxContent) {
                    state_ = State::kIdle;
                } else {
                    content_.push_back(static_cast<char>(b));
                    bcc_ ^= b;
                }
                break;
            case State::kBcc:
                // Whatever byte follows ETX is taken as the check character; a mismatch still
                // produces a frame, marked bccOk false.
                Complete(b == bcc_, frames, reply);
                state_ = State::kIdle;
                break;
        }
    }
}

// Exactly three bytes; a longer datagram starting the same way is not a request.
bool IsDiscoveryRequest(const std::uint8_t* data, std::size_t len) {
    return len == 3 && data[0] == 0x02 && data[1] == 'Z' && data[2] == 0x03;
}

// The port is masked to 16 bits and printed as four upper-case digits (the 5-byte buffer leaves
// room for the terminator), e.g. 60177 gives "EB11"; the version is padded with '0' or cut to
// three characters, so "1" gives "100".
std::string DiscoveryReply(const std::string& version, int tcpPort) {
    char port[5];
    std::snprintf(port, sizeof port, "%04X", static_cast<unsigned>(tcpPort) & 0xFFFFu);
    return std::string("\x02zo") + (version + "000").substr(0, 3) + port + "\x03";
}

}  // namespace board_sim
