/// @file game_output.h
/// @brief The drive as the games publish it: UDP datagrams (F1 2020 motion packet, the older
/// Codemasters datagram, Forza data-out, KartKraft frames) and shared-memory blocks (Assetto
/// Corsa's three pages, RACE 07's block, iRacing's SDK block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "synthetic_drive.h"

namespace player {

/// F1 2020 motion packet (packet id 0, format 2020, player car index 0), 1464 bytes.
std::vector<std::uint8_t> EncodeF1MotionPacket(const DriveState& s, std::uint16_t format = 2020);
/// F1 2020 car telemetry packet (packet id 6, 1307 bytes): the player's speed, gear and engine
/// rate, sent beside every motion packet.
std::vector<std::uint8_t> EncodeF1TelemetryPacket(const DriveState& s);
/// F1 2020 participants packet (packet id 4, 1213 bytes), sent every second or so: the player's
/// team, which names the car (F1TeamOf).
std::vector<std::uint8_t> EncodeF1ParticipantsPacket(const DriveState& s);
/// The team the player's car belongs to: each car of the drive has its own.
std::uint8_t F1TeamOf(const DriveState& s);
/// The older Codemasters datagram: 38 floats (152 bytes). The gear goes out as the game it
/// stands for sends it: F1 2010 to 2019 send the gear plus one (0 reverse, 1 neutral, 2 first),
/// the other titles the gear itself.
std::vector<std::uint8_t> EncodeCodemastersDatagram(const DriveState& s, bool gearPlusOne = false);

/// What the older datagram looks like for one game, picked by its executable name.
struct CodemastersGame {
    bool gearPlusOne = false;           ///< the gear is sent plus one
    std::uint16_t factoryPort = 30777;  ///< the port the game sends to out of the box
};

/// The game for the process name the player runs under (a bare name or a Windows or POSIX path;
/// letter case ignored). Names of no known title, and no name, give the DiRT and GRID titles'
/// form: the plain gear on port 30777.
CodemastersGame CodemastersGameFor(std::string_view processName);
/// Forza data-out, the 232-byte motion part ("sled").
std::vector<std::uint8_t> EncodeForzaDatagram(const DriveState& s);
/// One KartKraft frame (FlatBuffers) with the motion table.
std::vector<std::uint8_t> EncodeKartKraftFrame(const DriveState& s);

/// Sizes of the blocks as they are published here (at least what readers need).
inline constexpr std::size_t kAcPhysicsBytes = 800;
inline constexpr std::size_t kAcGraphicsBytes = 1600;
inline constexpr std::size_t kAcStaticBytes = 820;
inline constexpr std::size_t kRace07Bytes = 512;
inline constexpr std::size_t kIRacingBytes = 64 * 1024;

/// Writes the Assetto Corsa pages.
void WriteAcPages(const DriveState& s, std::uint8_t* physics, std::uint8_t* graphics,
                  std::uint8_t* statics);
/// Writes RACE 07's block.
void WriteRace07Block(const DriveState& s, std::uint8_t* block);

/// iRacing's SDK block: header and variable list once, then one row per tick into three
/// rotating buffers, each row's tick count written after the row.
class IRacingWriter {
  public:
    /// Lays out the header and variable headers in `block` (#kIRacingBytes).
    explicit IRacingWriter(std::uint8_t* block);
    /// Writes the next row.
    void Write(const DriveState& s);
    /// Clears the connected bit (the game is closing).
    void Disconnect();

  private:
    std::uint8_t* block_;
    int tick_ = 0;
};

}  // namespace player
