#include "engine.h"

namespace engine {

Engine& TheEngine() {
    // A function-local static: built on first use (at the latest by the first export call) and
    // destroyed at unload, which closes the serial port and the TCP socket.
    static Engine engine;
    return engine;
}

}  // namespace engine
