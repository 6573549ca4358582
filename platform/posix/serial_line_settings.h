#pragma once

// Line settings through termios2, kept apart because <asm/termbits.h> and <termios.h> cannot be
// included in the same file.

namespace platform::detail {

/// Puts the terminal in raw 8N1 mode, no flow control, reads that return at once, at `baud`
/// (any rate, by BOTHER). Returns false when the driver refuses.
bool ApplyRawLine(int fd, int baud);

/// Changes only the rate. Returns false when the driver refuses.
bool ApplyBaud(int fd, int baud);

/// The output rate the driver reports, or -1.
int CurrentBaud(int fd);

}  // namespace platform::detail
