#include "local_command.h"

namespace rigwin {

LocalCommand ParseLocalCommand(std::string_view line) {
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
    return LocalCommand::kNone;
}

}  // namespace rigwin
