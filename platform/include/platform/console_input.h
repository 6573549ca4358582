#pragma once

#include <string>

#include "platform/termination_signals.h"

namespace platform {

/// What one wait on the program's terminal brought.
struct ConsoleEvents {
    bool stopRequested = false;  ///< a termination signal arrived (see TerminationSignals)
    bool inputEnded = false;     ///< standard input reached its end or failed: stop reading it
    bool queueReady = false;     ///< the queue descriptor passed in was readable
    std::string input;           ///< bytes read from standard input, possibly empty
};

/// Waits for bytes on standard input, a stop request or, when `queueDescriptor` is not -1, that
/// descriptor becoming readable (a MessageQueue's wakeDescriptor()), whichever comes first, or
/// until `timeoutMs` have passed; a negative `timeoutMs` waits without a time limit. With
/// `readInput` false standard input is not waited on (after the input ended).
ConsoleEvents WaitForConsole(const TerminationSignals& stop, bool readInput, int timeoutMs,
                             int queueDescriptor = -1);

/// True when standard output is a terminal (not a file, pipe or log).
bool StandardOutputIsTerminal();

}  // namespace platform
