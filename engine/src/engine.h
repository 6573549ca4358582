#pragma once

#include "board_link.h"
#include "cueing.h"

namespace engine {

/// The library's single engine object: built when the library is loaded, destroyed when it is
/// unloaded (closing any open link on the way). The exported functions are thin entry points
/// into it. Other families of the library (discovery, field buses, internal output, monitor)
/// keep their own objects beside it and plug into the link and the cueing step through the hooks
/// these classes offer.
class Engine {
  public:
    Engine() { cueing.SetSlewLimit(kDefaultSlewLimit); }

    MotionCueing cueing;
    BoardLink link;
};

/// The engine object of this process.
Engine& TheEngine();

}  // namespace engine
