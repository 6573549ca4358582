/// @file local_line.h
/// @brief Sends one request line to a program of the same user over its local socket.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform {

/// Connects to the local (Unix-domain stream) socket at `path`, writes `line` and a line end,
/// and closes. Never waits longer than `timeoutMs` for the connection or the write. True when
/// the whole line was handed to the peer. A listener that runs as another user (the kernel's
/// peer credentials say so) is not sent anything.
bool SendLocalLine(const std::filesystem::path& path, std::string_view line, int timeoutMs);

/// True when the process at the other end of the connected local socket `descriptor` runs as
/// this process's user (the peer credentials the kernel recorded at connect or listen time).
/// A program's local socket takes requests from its own user only, whatever the file mode of
/// the socket or its folder lets through.
bool LocalPeerIsSameUser(std::intptr_t descriptor);

}  // namespace platform
