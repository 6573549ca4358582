/// @file run_end_summary.h
/// @brief What the end of a run actually did to the rig, so front ends can say so truthfully.
#pragma once

#include <cstdint>
#include <string>

namespace core {

/// The outcome of ending a run (RunMachine::End, CProcessOperation::Stop).
struct RunEndSummary {
    bool ran = false;            ///< a run was going and has been ended
    bool linkOpen = false;       ///< a port, TCP connection or field bus was open at the end
    bool boardAnswered = false;  ///< the board (or the bus) was connected at the end
    /// The return to rest was accepted by the engine: every axis to its centre, and those in
    /// `parkedAxes` on to their park positions.
    bool centred = false;
    bool centringFailed = false;  ///< centring was tried and the engine refused it
    /// Axes the link took a park position for as the run ended (bit 0 = axis 1).
    std::uint32_t parkedAxes = 0;
    bool addonFinalised = false;  ///< the game's addon was finalised (it gave back its source)
    bool blockRemoved = false;    ///< the remote-setting block was removed
};

/// One line for a person, e.g. "actuators centred, link closed, remote-setting block removed",
/// "actuators parked (axes 1 and 2 at their park positions, the others centred), link closed,
/// ..." or "actuators not moved (no link was open), remote-setting block removed".
std::string DescribeRunEnd(const RunEndSummary& summary);

}  // namespace core
