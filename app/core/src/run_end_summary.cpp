/*
 * Builds the one-line text that describes how a run ended, from a RunEndSummary. The first
 * condition that holds picks the actuator clause. Clauses on the addon and the remote-setting
 * block are then appended.
 */
#include "core/run_end_summary.h"

namespace core {

namespace {

constexpr int kSummaryAxes = 8;

// "axis 3", "axes 1 and 2", "axes 1, 2 and 5".
std::string AxisList(std::uint32_t mask) {
    std::string numbers;
    int count = 0;
    int shown = 0;
    // Counts the set bits first, so the loop below knows which number is the last and joins it
    // with "and".
    for (int k = 0; k < kSummaryAxes; ++k)
        count += (mask >> k) & 1u;
    for (int k = 0; k < kSummaryAxes; ++k) {
        if (((mask >> k) & 1u) == 0)
            continue;
        if (shown > 0)
            numbers += shown == count - 1 ? " and " : ", ";
        numbers += std::to_string(k + 1);
        ++shown;
    }
    return (count == 1 ? "axis " : "axes ") + numbers;
}

// Where the accepted return to rest left the actuators.
std::string RestText(std::uint32_t parked) {
    constexpr std::uint32_t kAll = (1u << kSummaryAxes) - 1u;
    // Bits above the eight axes are dropped, so they cannot stop a full mask from matching kAll.
    parked &= kAll;
    if (parked == 0)
        return "actuators centred";
    if (parked == kAll)
        return "actuators parked (every axis at its park position)";
    // Clearing the lowest bit leaves 0 only when a single bit was set: 0b100 & 0b011 is 0.
    const bool one = (parked & (parked - 1u)) == 0;
    return "actuators parked (" + AxisList(parked) +
           (one ? " at its park position" : " at their park positions") + ", the others centred)";
}

}  // namespace

std::string DescribeRunEnd(const RunEndSummary& s) {
    std::string text;
    if (!s.ran) {
        text = "no run was going (actuators not moved, nothing to close)";
    } else if (!s.linkOpen) {
        text = "actuators not moved (no link was open)";
    } else if (!s.boardAnswered) {
        text = "actuators not moved (the board had not answered), link closed";
    } else if (s.centringFailed || !s.centred) {
        text = "actuators not moved (the link refused the return to centre), link closed";
    } else {
        text = RestText(s.parkedAxes) + ", link closed";
    }
    if (s.addonFinalised)
        text += ", game addon released";
    text +=
        s.blockRemoved ? ", remote-setting block removed" : ", no remote-setting block to remove";
    return text;
}

}  // namespace core
