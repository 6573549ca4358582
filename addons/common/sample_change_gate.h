/// @file sample_change_gate.h
/// @brief Refuses a sample whose values changed faster than any car can change them.
///
/// The per-value bounds (sample_plausibility.h) stop values that no car ever shows. Garbage
/// inside those bounds can still swing the rig from one stroke end to the other between two
/// samples: a sender that interleaves roll +6.28 / -6.28 or 49 g / -49 g with the game's own
/// datagrams. A car cannot do that: its accelerations, angles and velocities change at rates set
/// by tyres, suspension and mass. The gate compares each sample with the last one it let through
/// (the anchor) and refuses it when a value moved further than its change limit allows over the
/// time between the two. A refused sample leaves the anchor as it was, so garbage cannot drag
/// the reference along.
///
/// A real jump (the game resets the car onto the track, a rollover, the game continues after a
/// pause) must not be refused forever. Once nothing has been let through for #kStaleAnchorMs,
/// the gate takes a new anchor from two consecutive samples that agree with each other within
/// the limits: a real stream agrees with itself from sample to sample, garbage whose sign flips
/// from datagram to datagram never does. The first sample of a run has nothing to be compared
/// with: it is let through, but it holds the anchor only when the very next sample agrees with
/// it, so garbage that happened to come first cannot keep the real stream out.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>

namespace addon {

/// The change limit of one value, per second of time between two samples.
struct ChangeLimit {
    const char* field;         ///< name of the member, for the report
    std::size_t offset;        ///< byte offset in PhysicsData
    double perSecond;          ///< largest change per second
    double perSecondPerSpeed;  ///< added per m/s of the anchor's speed (frame rotation)
    bool angle;                ///< compared as an angle (the shortest way round)
};

/// Every limit that is checked. See the table in sample_change_gate.cpp for the reasons behind
/// each figure (docs/safety.md lists them too).
const ChangeLimit* ChangeLimits(std::size_t& count);

class SampleChangeGate {
  public:
    /// Shortest time credited between two samples: datagrams that queued up arrive together,
    /// though the game made them at least one of its sample periods apart.
    static constexpr std::uint64_t kMinCreditMs = 10;
    /// Longest time credited: a change that needs longer than this is taken only through a new
    /// anchor (two samples that agree), never from one sample after a silence.
    static constexpr std::uint64_t kMaxCreditMs = 100;
    /// After this long without a sample let through, a new anchor may be taken.
    static constexpr std::uint64_t kStaleAnchorMs = 250;

    /// True when `sample`, seen at `nowMs`, is let through (it becomes the anchor). A refused
    /// sample only becomes the candidate a later one may confirm; nothing else changes.
    bool Admit(const PhysicsData& sample, std::uint64_t nowMs);

    /// Forgets the anchor and the candidate (a new game run starts).
    void Reset();

    /// The limit the last refused sample broke against the anchor (the first one when it only
    /// agreed with an anchor that never was confirmed); null when the last sample was let
    /// through.
    const ChangeLimit* refusedBy() const { return refusedBy_; }

    /// The first value of `to` that moved beyond its limit from `from` in `elapsedMs`, or null.
    static const ChangeLimit* FirstImpossibleChange(const PhysicsData& from, const PhysicsData& to,
                                                    std::uint64_t elapsedMs);

  private:
    void Anchor(const PhysicsData& sample, std::uint64_t nowMs, bool confirmed);

    PhysicsData anchor_{};
    std::uint64_t anchorMs_ = 0;
    bool hasAnchor_ = false;
    bool anchorConfirmed_ = false;  ///< a sample right after it agreed with it
    PhysicsData candidate_{};
    std::uint64_t candidateMs_ = 0;
    bool hasCandidate_ = false;
    const ChangeLimit* refusedBy_ = nullptr;
};

/// The library's gate, on platform::NowMs(): true when the sample may be handed on. A refusal is
/// counted; the first one of a run is written to stderr with the field (see
/// FinishRefusalReport()).
bool SampleChangeIsPossible(const PhysicsData& data);

/// Samples the library's gate refused against an anchor since the last
/// ResetSampleChangeGate().
std::uint64_t RefusedChanges();

/// Forgets the library's anchor and its refusal count (a game run ends or starts).
void ResetSampleChangeGate();

}  // namespace addon
