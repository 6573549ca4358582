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
    kTestMove,    ///< "test-move N": sweep controller axis N (1-8) slowly through its stroke
};

/// Longest request line taken from the instance socket; longer input is dropped unread.
inline constexpr std::size_t kLocalCommandMax = 64;

/// The command of one request line (without its line end). Exact, lower-case words only.
/// `argument`, when given, receives the axis number of "test-move N" (else 0).
LocalCommand ParseLocalCommand(std::string_view line, int* argument = nullptr);

}  // namespace rigwin
