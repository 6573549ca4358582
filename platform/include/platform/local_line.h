/// @file local_line.h
/// @brief Sends one request line to a program of the same user over its local socket.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

/// Connects to the local (Unix-domain stream) socket at `path`, writes `line` and a line end,
/// and closes. Never waits longer than `timeoutMs` for the connection or the write. True when
/// the whole line was handed to the peer.
bool SendLocalLine(const std::filesystem::path& path, std::string_view line, int timeoutMs);

}  // namespace platform
