/// @file ormcs_gt.h
/// @brief The three calls of the GT driver's motion library (libormcs_GT.so).
///
/// The driver calls Open once at start, Send for every new record while the car is on track and
/// not paused, and Close when its window closes. Plain C functions, no exceptions cross them.
///
/// The seat never holds where the last record left it: when no record arrives for
/// kOrmcsGtRestAfterMs (the console went silent, the game paused or is loading, the driver
/// stopped) the library sends every actuator the records drive to its centre with the slow
/// return move (speed 30, acceleration 200, deceleration 200). The first records after such a
/// rest, and after Open, drive at that slow move, which hands over to the settings' own moves
/// evenly over kOrmcsGtRampMs from the first step the engine drives.
#pragma once

#include "gtlink/gt_motion_record.h"

#if defined(__GNUC__)
#define ORMCS_GT_API __attribute__((visibility("default")))
#else
#define ORMCS_GT_API
#endif

/// The library's times, milliseconds.
enum {
    kOrmcsGtRestAfterMs = 500,  ///< no record for this long: return to centre
    kOrmcsGtRampMs = 2000,      ///< from the slow return move to the settings' own moves
};

#ifdef __cplusplus
extern "C" {
#endif

/// Loads the user's settings and opens the controller link (a serial link at the configured
/// baud rate and at 1 000 000 in turn; 250 000 for the automatic setting 0): 0 when ready;
/// -1 the link did not open, -2 the board does not answer, -3 a field-bus link (not driven
/// here). The reason is also written to standard error.
ORMCS_GT_API int ormcsGTPhysicsOpen(void);
/// Drives the actuators from one record: 0 or more when taken, negative on an error.
ORMCS_GT_API int ormcsGTPhysicsSend(const GtMotionRecord* record);
/// Centres every actuator the records drive and closes the link. Safe to call without a
/// successful Open; Open again afterwards starts a new session (centred, ramping in).
ORMCS_GT_API void ormcsGTPhysicsClose(void);

#ifdef __cplusplus
}
#endif
