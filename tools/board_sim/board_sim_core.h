#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Protocol side of the controller-board simulator: takes the bytes a host sends, answers the
/// requests and decodes every actuator frame. Transport-free, so tests can drive it directly.
namespace board_sim {

/// One frame received from the host.
struct ReceivedFrame {
    enum class Kind { kIs, kInit, kVersion, kLegacy, kCurrent, kUnknown };
    Kind kind = Kind::kUnknown;
    bool bccOk = true;     ///< block check character matched (always true for the 'is' frame)
    bool digitsOk = true;  ///< every field was upper-case hexadecimal
    int axis = 0;
    int accel = 0;
    int decel = 0;
    int speed = 0;
    int position = 0;
    int vibration = 0;
    int period = 0;
    int amplitude = 0;
    int mode = -1;        ///< current frames only
    std::string content;  ///< raw bytes between STX and ETX
};

/// Name of a frame kind as written in the JSON lines ("is", "init", "version", "legacy",
/// "current", "unknown").
const char* KindName(ReceivedFrame::Kind kind);

/// One JSON object (no newline) describing @p f, numbered @p seq.
std::string ToJson(const ReceivedFrame& f, std::uint64_t seq);

/// Splits the host's byte stream into frames and produces the board's answers.
class BoardProtocol {
  public:
    /// Version characters of the version reply.
    void SetVersion(const std::string& three) { version_ = (three + "000").substr(0, 3); }
    /// A silent board receives and decodes but answers nothing.
    void SetSilent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }
    /// Forgets a half-received frame (after the connection was dropped).
    void Reset();

    /// Processes received bytes: complete frames are appended to @p frames and the answers to
    /// @p reply.
    void Feed(const std::uint8_t* data, std::size_t len, std::vector<ReceivedFrame>& frames,
              std::string& reply);

  private:
    enum class State { kIdle, kContent, kBcc };
    void Complete(bool bccOk, std::vector<ReceivedFrame>& frames, std::string& reply);

    State state_ = State::kIdle;
    std::string content_;
    std::uint8_t bcc_ = 0;
    std::string version_ = "105";
    bool silent_ = false;
};

/// Decodes the content of an actuator frame ('!' + 22 digits or '#' + 23 digits).
ReceivedFrame DecodeContent(const std::string& content);

/// True when a datagram is the network search request (STX 'Z' ETX).
bool IsDiscoveryRequest(const std::uint8_t* data, std::size_t len);

/// The board's answer to the search request: STX, 'z', 'o', the three version characters, the
/// TCP port as four upper-case hexadecimal digits, ETX.
std::string DiscoveryReply(const std::string& version, int tcpPort);

}  // namespace board_sim
