#include <cstdio>

#include "core/run_environment.h"
#include "core/status_log.h"
#include "core/status_messages.h"

namespace core {

bool StatusPoster::Post(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) const {
    ++posted_;
    if (owner_ == 0)
        return false;
    if (platform::PostMessage(owner_, msg, w, l))
        return true;
    // Reported once: a front end that stopped taking messages would otherwise get a line per
    // tick here. The count stays available to the program.
    if (lost_ != nullptr && lost_->Count()) {
        std::fprintf(stderr,
                     "rigCTL: a status message was not delivered (the front end's queue is full "
                     "or gone); status rows may be out of date, further losses are counted\n");
    }
    return false;
}
void StatusPoster::Main(int mainState) const {
    Post(WM_RIG_MAIN_STATE, static_cast<std::uintptr_t>(mainState), 0);
}
void StatusPoster::Step(int row, std::intptr_t state, std::string_view reason) const {
    if (log_ != nullptr)
        log_->Step(row, state, reason);
    if (owner_ == 0)
        return;
    Post(WM_RIG_STEP_STATE, StatusReasons::Attach(reasons_, row, reason), state);
}
void StatusPoster::Version(const char v[3]) const {
    Step(kStepVersion, VersionState(v[0], v[1], v[2]));
}

}  // namespace core
