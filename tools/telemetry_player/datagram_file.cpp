/*
 * Stores recorded datagrams as a byte stream: a fixed eight-byte header, then for each datagram an
 * eight-byte head (time, then length, both little-endian 32-bit values) followed by its bytes. A
 * writer calls WriteFileHeader once and then WriteDatagram per datagram; a reader calls
 * ReadFileHeader once and then ReadDatagram until it returns nothing. Both sides share only the
 * header constant and the length cap.
 */
#include "datagram_file.h"

#include <cstring>

namespace player {
namespace {

constexpr char kMagic[8] = {'O', 'R', 'M', 'T', 'L', 'M', '0', '1'};

// Least significant byte first, whatever the host order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

bool WriteFileHeader(std::ostream& out) {
    out.write(kMagic, sizeof kMagic);
    return static_cast<bool>(out);
}

bool ReadFileHeader(std::istream& in) {
    char magic[sizeof kMagic];
    return in.read(magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

bool WriteDatagram(std::ostream& out, const RecordedDatagram& datagram) {
    // An oversized datagram is refused before any byte is written, so the stream never gets a
    // partial entry.
    if (datagram.bytes.size() > kMaxRecordedDatagram)
        return false;
    std::uint8_t head[8];
    PutU32(head, datagram.timeMs);
    PutU32(head + 4, static_cast<std::uint32_t>(datagram.bytes.size()));
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(datagram.bytes.data()),
              static_cast<std::streamsize>(datagram.bytes.size()));
    return static_cast<bool>(out);
}

std::optional<RecordedDatagram> ReadDatagram(std::istream& in) {
    std::uint8_t head[8];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return std::nullopt;
    const std::uint32_t length = GetU32(head + 4);
    // The length is checked before the resize, so a damaged head cannot make the reader allocate
    // up to 4 GiB; a length of zero gives an empty datagram.
    if (length > kMaxRecordedDatagram)
        return std::nullopt;
    RecordedDatagram d;
    d.timeMs = GetU32(head);
    d.bytes.resize(length);
    if (!in.read(reinterpret_cast<char*>(d.bytes.data()), length))
        return std::nullopt;
    return d;
}

}  // namespace player
