// Compiled into every executable that links `platform` (never into a shared library): owns the
// process-wide platform state and exports its accessor so that every module finds the same one.
#include "process_state.h"

extern "C" __attribute__((visibility("default"))) void* ormix_platform_process_state_v1() {
    static auto* state = new platform::detail::ProcessState();
    return state;
}
