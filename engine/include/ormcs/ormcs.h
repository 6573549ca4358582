/// @file ormcs.h
/// @brief Exported interface of the motion engine library (libormcs.so).
///
/// Plain C functions with undecorated names. Results follow the library's convention: the link
/// operations return 1 for done and 0 for not done; the cueing and actuator-setting operations
/// return 0 for success and -1 for a refused call, and the cueing step 2 when a drive stage
/// failed. Records are passed by pointer and copied where the library keeps them.
#pragma once

#include "ormcs/records.h"

#if defined(__GNUC__)
#define ORMCS_API __attribute__((visibility("default")))
#else
#define ORMCS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- controller board link ------------------------------------------------------------------

/// Closes every link, then opens the one `com` names (TYPE 1 TCP, 2 EtherCAT, 3 Motionnet, any
/// other value serial; serial port 0 searches). 1 when open, else 0 (everything closed again).
ORMCS_API int ormcsOpenControlMiconEX(const ComSetting* com);
/// Why the last ormcsOpenControlMiconEX of a serial port or TCP connection failed, as UTF-8
/// text: each device tried (or the address and port) with the OS error and the usual remedy.
/// Copies at most `size` - 1 bytes and a terminator into `text` (nothing for null or `size` <
/// 1) and returns the length of the whole reason: 0 after a successful open, for a field bus
/// and before any open.
ORMCS_API int ormcsGetOpenErrorControlMiconEX(char* text, int size);
/// Closes the serial port, the TCP connection and both field buses. The result has no meaning.
ORMCS_API int ormcsCloseControlMiconEX(void);
/// Writes {baud rate, port number} of the open serial port into `out`: 1, else 0.
ORMCS_API int ormcsGetSettingControlMiconEX(int out[2]);
/// Sends the "board present?" request: 1 when every byte was written, else 0.
ORMCS_API int ormcsReqIsControlMiconEX(int writeTimeoutMs);
/// Sends the initialise request: 1 when every byte was written, else 0.
ORMCS_API int ormcsReqInitControlMiconEX(int writeTimeoutMs);
/// Sends the version request: 1 when every byte was written, else 0.
ORMCS_API int ormcsReqVerControlMiconEX(int writeTimeoutMs);
/// Zeroes the response record.
ORMCS_API void ormcsClearResDataControlMiconEX(void);
/// One non-blocking poll of the active link: 1 when something was received and processed.
/// With a TCP link (or none) the result is that of the TCP-setting receiver's poll.
ORMCS_API int ormcsRecvProcMiconEX(void);
/// Copies the response record: 1, or 0 for null.
ORMCS_API int ormcsGetResDataControlMiconEX(ResponseRecord* out);
/// The single-actuator command: lock vibration, clamps and one frame. 0 sent (whatever the
/// transfer did), -1 on a null argument.
ORMCS_API int ormcsSendControlMiconActuator(const ActuatorSlot* slotEntry, const ActuatorMove* move,
                                            const ActuatorTarget* target, const BoardInfo* board,
                                            int flags);
/// Direct commands for axes 1-8 (entry i = axis i + 1): 0, or -1 for null.
ORMCS_API int ormcsSendPublicControlMiconActuator(const AxisCommand* cmds);
/// Copies the controller state block; then, when neither serial nor TCP is open, fills the
/// field-bus slave table and returns 1. Returns 0 in every other case.
ORMCS_API int ormcsGetStateControlMiconEX(ControllerState* state, SlaveTable* slaveTable);
/// Copies the last position the open link took for each of axes 1..8, and whether one was
/// taken since the link was opened: 1, or 0 for null. Frames of a step the link skipped
/// (still busy with the previous one) or whose write failed do not count. Takes no lock and
/// never allocates or waits, so the run thread can call it after every step while another
/// thread uses the link; each entry is whole, and when only the caller sends, the record is
/// exactly what its last calls sent.
ORMCS_API int ormcsGetSentTargetsControlMiconEX(SentTargets* out);

// ---- motion cueing --------------------------------------------------------------------------

/// Forgets the actuator setting.
ORMCS_API void ormcsInitActuatorSetting(void);
/// Validates `s` in place and keeps a copy: 0, or -1 for null.
ORMCS_API int ormcsSetActuatorSetting(ActuatorSetting* s);
/// Replaces the motion settings groups (`shift` may be null): 0, or -1 when one of the first
/// three is null (all four copies are then zeroed).
ORMCS_API int ormcsSetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                                        const BodyBaseSetting* bodyBase,
                                        const ShiftShockSetting* shift);
/// Sends every actuator of the current type to its centre: 0, or -1.
ORMCS_API int ormcsSendControlMiconDefPos(const BoardInfo* board, int flags);
/// One cueing step: 0 driven, -1 not driven (missing record or rings not yet full), 2 a stage
/// failed. `slipOut` (may be null) receives the slip angle when one was computed.
ORMCS_API int ormcsSendControlMicon(const MotionBlock* motion, const VehicleStatus* status,
                                    const BoardInfo* board, int flags, double* slipOut);

#ifdef __cplusplus
}
#endif

// The services beside the motion path: field buses, internal output, discovery, hook, monitor.
#include "ormcs/ormcs_services.h"
