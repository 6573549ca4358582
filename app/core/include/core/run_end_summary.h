/// @file run_end_summary.h
/// @brief What the end of a run actually did to the rig, so front ends can say so truthfully.
#pragma once

#include <string>

namespace core {

/// The outcome of ending a run (RunMachine::End, CProcessOperation::Stop).
struct RunEndSummary {
    bool ran = false;            ///< a run was going and has been ended
    bool linkOpen = false;       ///< a port, TCP connection or field bus was open at the end
    bool boardAnswered = false;  ///< the board (or the bus) was connected at the end
    bool centred = false;  ///< the actuators were sent to their centres, accepted by the engine
    bool centringFailed = false;  ///< centring was tried and the engine refused it
    bool addonFinalised = false;  ///< the game's addon was finalised (it gave back its source)
    bool blockRemoved = false;    ///< the remote-setting block was removed
};

/// One line for a person, e.g. "actuators centred, link closed, remote-setting block removed"
/// or "no link was open (actuators not centred), remote-setting block removed".
std::string DescribeRunEnd(const RunEndSummary& summary);

}  // namespace core
