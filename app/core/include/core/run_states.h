/// @file run_states.h
/// @brief The states of the run loop's three machines. The numbers are part of how the loop is
/// documented and tested (docs/core.md has the table), so each keeps its value.
#pragma once

namespace core {

/// One state of the serial/TCP, EtherCAT or Motionnet machine. The ranges matter: 1-18 are the
/// serial/TCP machine, 20-27 EtherCAT, 28-36 Motionnet.
enum RunState : int {
    kRunNone = 0,  ///< no state yet (the previous state of a run's first pass)
    // Serial and TCP.
    kRunPrepare = 1,           ///< closes the link and picks the next way to open it
    kRunSerialOpen = 2,        ///< opens the serial port every 2.5 s, alternating the rate
    kRunTcpSearch = 3,         ///< sends the board-search request
    kRunTcpSearchCollect = 4,  ///< collects search replies for 1.5 s
    kRunTcpNextBoard = 5,      ///< takes the next board found by the search
    kRunTcpOpen = 6,           ///< connects to the board every 2 s
    kRunAliveRequest = 7,      ///< asks the board whether it is there
    kRunAliveReply = 8,        ///< waits 100 ms for the answer, four tries
    kRunVersionRequest = 11,   ///< asks the board for its version
    kRunVersionReply = 12,     ///< waits 100 ms for the version, five tries
    kRunGameSearch = 13,       ///< looks for a game every second, checks the board
    kRunTickRetry = 15,        ///< a failed tick: the next one re-applies the settings
    kRunSending = 16,          ///< sends one tick per sampling period
    kRunMotionOff = 18,        ///< motion switched off (a motion dialog is open)
    // EtherCAT.
    kRunEcatOpen = 20,        ///< opens the bus every 2 s
    kRunEcatCheck = 21,       ///< connected when the bus delivers data
    kRunEcatSupervise = 22,   ///< waits for data, reopens after 5 s
    kRunEcatGameSearch = 23,  ///< looks for a game every second
    kRunEcatTickRetry = 24,   ///< a failed tick
    kRunEcatSending = 25,     ///< sends ticks once the drives have settled
    kRunEcatMotionOff = 27,   ///< motion switched off
    // Motionnet.
    kRunMnetOpen = 28,         ///< opens the bus every 2 s
    kRunMnetConnect = 29,      ///< starts the 30 s connection window
    kRunMnetConnectWait = 30,  ///< waits for every slave to be servo-on
    kRunMnetGameSearch = 31,   ///< looks for a game every second
    kRunMnetTickRetry = 32,    ///< a failed tick
    kRunMnetSending = 33,      ///< sends ticks once the drives have settled
    kRunMnetMotionOff = 35,    ///< motion switched off
    kRunMnetEmergency = 36,    ///< emergency stop: waits until it is released
};

/// True for a state of the EtherCAT machine.
constexpr bool IsEtherCatState(int s) {
    return s >= kRunEcatOpen && s <= kRunEcatMotionOff;
}
/// True for a state of the Motionnet machine.
constexpr bool IsMotionnetState(int s) {
    return s >= kRunMnetOpen && s <= kRunMnetEmergency;
}

}  // namespace core
