#pragma once

#include <string>

#include "platform/termination_signals.h"

namespace platform {

/// What one wait on the program's terminal brought.
struct ConsoleEvents {
    bool stopRequested = false;  ///< a termination signal arrived (see TerminationSignals)
    bool inputEnded = false;     ///< standard input reached its end or failed: stop reading it
    std::string input;           ///< bytes read from standard input, possibly empty
};

/// Waits up to `timeoutMs` for bytes on standard input or a stop request, whichever comes
/// first. With `readInput` false only the stop request is waited for (after the input ended).
ConsoleEvents WaitForConsole(const TerminationSignals& stop, bool readInput, int timeoutMs);

/// True when standard output is a terminal (not a file, pipe or log).
bool StandardOutputIsTerminal();

}  // namespace platform
