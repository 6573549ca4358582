/// @file ormcs_services.h
/// @brief Exported services of the motion engine library beside the motion path: the field-bus
/// back-ends, the internal output, board discovery and the TCP-setting request, the keyboard
/// hook and the monitor dialog. Included by ormcs.h.
#pragma once

#include <stdint.h>

#include "ormcs/records.h"

#ifndef ORMCS_API
#if defined(__GNUC__)
#define ORMCS_API __attribute__((visibility("default")))
#else
#define ORMCS_API
#endif
#endif

/// A window of the control program as the library sees it: the handle of a message target of
/// the platform's window-message registry (0 = none).
typedef uintptr_t OrmcsWindow;

/// Receives one answering board of a search, on the library's search thread: the user value,
/// the board's IPv4 address (first octet in the most significant byte), its identity and its
/// TCP port. The result is ignored.
typedef int (*OrmcsSearchCallback)(void* user, int ipv4HostOrder, const BoardInfo* board,
                                   int tcpPort);

/// Window message of the keyboard hook: wParam the virtual key, lParam the flag bits
/// (0x20 an Alt key is held, 0x80 key released, 0x01 extended key).
#define ORMCS_WM_RIG_HOOK_KEY 0x82BC

#ifdef __cplusplus
extern "C" {
#endif

// ---- EtherCAT back-end (driver ormdrv_soem.so beside the library) ---------------------------

/// Releases any driver held, loads it and obtains its object: 1, or 0 when the file is missing,
/// lacks the entry point or returns no object.
ORMCS_API int ormcsLoadLibECat(void);
/// Releases the object and unloads the driver.
ORMCS_API void ormcsFreeLibECat(void);
/// 1 while a driver object is held.
ORMCS_API int ormcsIsLoadLibECat(void);
ORMCS_API void ormcsStopECat(void);
ORMCS_API int ormcsGetSlaveCntECat(void);
/// Next network adapter as UTF-16 text cut to the buffers (`first` = 1 restarts the list):
/// 1 while an adapter was returned, 0 at the end, without a driver or for a null buffer.
ORMCS_API int ormcsGetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                              int descriptionChars);
ORMCS_API void ormcsFreeAdapter(void);
ORMCS_API int ormcsIsSETONECat(void);
ORMCS_API int ormcsIsEMGECat(void);
ORMCS_API int ormcsIsAlarmECat(void);
ORMCS_API int ormcsGetAlarmNoECat(void);
ORMCS_API int ormcsGetAlarmSlaveNoECat(void);

// ---- Motionnet back-end (driver ormdrv_MNet.so beside the library) --------------------------

ORMCS_API int ormcsLoadLibMNet(void);
ORMCS_API void ormcsFreeLibMNet(void);
ORMCS_API int ormcsIsLoadLibMNet(void);
ORMCS_API int ormcsIsEMGMNet(void);
ORMCS_API int ormcsGetSlaveCntMNet(void);
ORMCS_API int ormcsGetSetonSlaveCntMNet(void);

// ---- internal output --------------------------------------------------------------------------

/// Makes the broadcast socket (replacing any): 1, or 0 on failure or without sockets.
ORMCS_API int ormcsCreateInternal(void);
/// Closes the socket: -1 when none exists, else 0.
ORMCS_API int ormcsCloseInternal(void);
/// Broadcasts the "INT001" frame of `record` to `udpPort`: 1 sent, else 0.
ORMCS_API int ormcsSendInternal(int udpPort, const InternalOutRecord* record);

// ---- board discovery and TCP-setting request --------------------------------------------------

/// Starts a board search (stopping and waiting for any search still running): 1 when the
/// search thread started, else 0. `timeoutMs` 0 searches until stopped.
ORMCS_API int ormcsStartSearchControlMiconUDP(OrmcsSearchCallback callback, void* user, int udpPort,
                                              int timeoutMs);
/// Stops the search; once it returns the callback is not called any more.
ORMCS_API void ormcsStopSearchControlMiconUDP(void);
/// Opens the TCP-setting receiver: 1, or 0 on failure or without sockets.
ORMCS_API int ormcsCreateUDPClient(void);
/// Closes the receiver: -1 when none was open, else 0. The result list stays.
ORMCS_API int ormcsDeleteUDPClient(void);
/// Broadcasts the search request on the receiver's socket: 1 when sent, else 0.
ORMCS_API int ormcsReqTCPSetting(int udpPort);
/// Points `*list` at the library's result list (at most 32 entries) and `*count` at its length:
/// 1, or 0 when a pointer is null.
ORMCS_API int ormcsGetResTCPSettingData(BoardSearchEntry** list, int* count);
/// Empties the result list.
ORMCS_API void ormcsDelResTCPSettingData(void);

// ---- keyboard hook and monitor dialog ---------------------------------------------------------

/// Opens the monitor dialog (modeless): 0, or -1 when it is already open or cannot be created
/// (no monitor plug-in, no display).
ORMCS_API int ormcsShowManagementDlg(OrmcsWindow parent);
/// Forwards every key event to `target` as ORMCS_WM_RIG_HOOK_KEY: 0 when installed, -1 when no
/// keyboard can be read. With 0 removes the hook and returns -1.
ORMCS_API int ormcsStartHook(OrmcsWindow target);
/// Removes the hook: non-zero when one was removed, 0 when there was none.
ORMCS_API int ormcsEndHook(void);

#ifdef __cplusplus
}
#endif
