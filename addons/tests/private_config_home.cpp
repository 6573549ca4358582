// Linked into every addon test program: the adapters read forwarding.txt from the per-user
// settings folder, and asking for that folder creates it. So that no test reads or writes the
// developer's own ~/.config, the whole program gets a fresh folder under the temporary folder as
// XDG_CONFIG_HOME before any test runs; it is removed when the program ends. A test that needs
// its own folder sets the variable and puts this one back.
#include <cstdlib>

#include "temp_folder.h"

namespace {

struct PrivateConfigHome {
    PrivateConfigHome() { ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), /*overwrite=*/1); }
    settings::testing::TempFolder folder;
};

const PrivateConfigHome kConfigHome;

}  // namespace
