#pragma once

/// Global keyboard hook (to be implemented).
///
/// Reads key events of every keyboard in /dev/input through libevdev and maps Linux key codes
/// to the virtual-key numbers and flag bits the control program expects (F9 120, F12 123,
/// Shift 160/161, Alt-down flag 32, key-up flag 128). Without permission to read the devices
/// the hook reports failure and the program runs without hot-keys. The mapping will be a plain
/// function so tests can feed events through it without devices.
namespace platform {}
