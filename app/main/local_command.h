/// @file local_command.h
/// @brief The request lines a window program's instance socket understands. Shared by every
/// window program that keeps to one running copy.
#pragma once

#include <cstddef>
#include <string_view>

namespace rigwin {

/// Requests another local program may send over the instance socket, one per line.
enum class LocalCommand {
    kNone,        ///< anything else: ignored
    kShow,        ///< "show": restore the window and bring it to the front
    kManagement,  ///< "management": open the library's management dialog
    kStop,        ///< "stop": engage the emergency stop
    kResume,      ///< "resume": release the emergency stop
    kPark,        ///< "park": stop and move to the park positions
};

/// Longest request line taken from the instance socket; longer input is dropped unread.
inline constexpr std::size_t kLocalCommandMax = 64;

/// The command of one request line (without its line end). Exact, lower-case words only.
LocalCommand ParseLocalCommand(std::string_view line);

}  // namespace rigwin
