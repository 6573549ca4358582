// Linked into every test program: broadcasts go to the loopback network even when a test binary
// is run by hand outside CTest, or with the variable pointing elsewhere, so no test can ever send
// to the local network. Tests of the variable itself change it and put it back.
#include <cstdlib>

namespace {

const bool kLoopbackBroadcast = [] {
    ::setenv("ORMCS_BROADCAST_ADDR", "127.255.255.255", /*overwrite=*/1);
    return true;
}();

}  // namespace
