/// @file datagram_file.h
/// @brief Recorded datagrams on disk: "ORMTLM01", then per datagram its time since the start of
/// the recording (uint32 ms, little-endian), its length (uint32) and its bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

namespace player {

/// Largest datagram a file may hold (the largest UDP payload over IPv4).
inline constexpr std::uint32_t kMaxRecordedDatagram = 65507;

/// One recorded datagram.
struct RecordedDatagram {
    std::uint32_t timeMs = 0;
    std::vector<std::uint8_t> bytes;
};

/// Writes the file header.
bool WriteFileHeader(std::ostream& out);
/// Reads and checks the file header.
bool ReadFileHeader(std::istream& in);
/// Appends one datagram.
bool WriteDatagram(std::ostream& out, const RecordedDatagram& datagram);
/// Reads the next datagram; nothing at the end of the file or on a damaged entry (a length over
/// #kMaxRecordedDatagram or a cut-off entry).
std::optional<RecordedDatagram> ReadDatagram(std::istream& in);

}  // namespace player
