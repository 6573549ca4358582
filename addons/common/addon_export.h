/// @file addon_export.h
/// @brief Marks the thirteen functions an addon library exports. Everything else in an addon is
/// hidden (the build default), and a linker version script keeps even inline library code out
/// of the dynamic symbol table.
#pragma once

#include <ormcs_addon/addon_interface.h>

#define ADDON_EXPORT extern "C" __attribute__((visibility("default")))
