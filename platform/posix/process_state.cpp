#include "process_state.h"

#include <dlfcn.h>

namespace platform::detail {
namespace {

ProcessState* Locate() {
    using Accessor = void* (*)();
    // Only the executable exports the accessor, so the global scope finds at most that one.
    if (auto fn = reinterpret_cast<Accessor>(::dlsym(RTLD_DEFAULT, RIG_PLATFORM_STATE_SYMBOL))) {
        auto* state = static_cast<ProcessState*>(fn());
        if (state != nullptr && state->magic == ProcessState::kMagic &&
            state->size == sizeof(ProcessState))
            return state;
    }
    return new ProcessState();
}

}  // namespace

ProcessState& TheProcessState() {
    static ProcessState* state = Locate();
    return *state;
}

}  // namespace platform::detail
