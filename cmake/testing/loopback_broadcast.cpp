// Linked into every test program: broadcasts go to the loopback network even when a test binary
// is run by hand outside CTest, so no test can ever send to the local network.
#include <cstdlib>

namespace {

const bool kLoopbackBroadcast = [] {
    ::setenv("ORMCS_BROADCAST_ADDR", "127.255.255.255", /*overwrite=*/0);
    return true;
}();

}  // namespace
