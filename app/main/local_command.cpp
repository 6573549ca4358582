/*
 * Turns one request line from the instance socket into a LocalCommand by exact comparison, taking
 * the axis digit from "test-move N".
 */
#include "local_command.h"

namespace rigwin {

LocalCommand ParseLocalCommand(std::string_view line, int* argument) {
    if (argument != nullptr)
        *argument = 0;
    // "test-move N" with one digit 1-8: nothing else around it.
    constexpr std::string_view kTestMove = "test-move ";
    // "test-move 3" is 10 prefix characters plus one digit; "test-move 10" or a trailing space
    // fails the size test.
    if (line.size() == kTestMove.size() + 1 && line.substr(0, kTestMove.size()) == kTestMove &&
        line.back() >= '1' && line.back() <= '8') {
        if (argument != nullptr)
            *argument = line.back() - '0';
        return LocalCommand::kTestMove;
    }
    if (line == "show")
        return LocalCommand::kShow;
    if (line == "management")
        return LocalCommand::kManagement;
    if (line == "stop")
        return LocalCommand::kStop;
    if (line == "resume")
        return LocalCommand::kResume;
    if (line == "park")
        return LocalCommand::kPark;
    // Empty, unknown or out-of-range lines such as "test-move 9" end here with argument still 0.
    return LocalCommand::kNone;
}

}  // namespace rigwin
