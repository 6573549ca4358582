// The library's three exports over one motion session. Calls may come from different threads
// of the driver (Open and Close from the window, Send from the motion thread), so they take
// turns; nothing is thrown across the boundary.
#include <cstdio>
#include <mutex>

#include "gt_motion_session.h"
#include "gtlink/ormcs_gt.h"

namespace {

std::mutex gMutex;

gtmotion::MotionSession& Session() {
    static gtmotion::MotionSession session;
    return session;
}

}  // namespace

extern "C" ORMCS_GT_API int ormcsGTPhysicsOpen(void) {
    try {
        std::lock_guard<std::mutex> lock(gMutex);
        return Session().Open();
    } catch (...) {
        std::fprintf(stderr, "libormcs_GT: open failed\n");
        return -1;
    }
}

extern "C" ORMCS_GT_API int ormcsGTPhysicsSend(const GtMotionRecord* record) {
    if (record == nullptr)
        return -1;
    try {
        std::lock_guard<std::mutex> lock(gMutex);
        return Session().Send(*record);
    } catch (...) {
        return -1;
    }
}

extern "C" ORMCS_GT_API void ormcsGTPhysicsClose(void) {
    try {
        std::lock_guard<std::mutex> lock(gMutex);
        Session().Close();
    } catch (...) {
        std::fprintf(stderr, "libormcs_GT: close failed\n");
    }
}
