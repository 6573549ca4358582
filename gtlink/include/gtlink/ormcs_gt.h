/// @file ormcs_gt.h
/// @brief The three calls of the GT driver's motion library (libormcs_GT.so).
///
/// The driver calls Open once at start, Send for every new record while the car is on track and
/// not paused, and Close when its window closes. Plain C functions, no exceptions cross them.
#pragma once

#include "gtlink/gt_motion_record.h"

#if defined(__GNUC__)
#define ORMCS_GT_API __attribute__((visibility("default")))
#else
#define ORMCS_GT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// Loads the user's settings and opens the controller link: 0 when ready, negative otherwise.
ORMCS_GT_API int ormcsGTPhysicsOpen(void);
/// Drives the actuators from one record: 0 or more when taken, negative on an error.
ORMCS_GT_API int ormcsGTPhysicsSend(const GtMotionRecord* record);
/// Centres the actuators and closes the link. Safe to call without a successful Open.
ORMCS_GT_API void ormcsGTPhysicsClose(void);

#ifdef __cplusplus
}
#endif
