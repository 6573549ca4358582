/// @file program_icon.h
/// @brief The program's icon for the window, the tray and the about box.
#pragma once

#include <QIcon>

namespace rigwin {

/// The icon, drawn in code so the program needs no image file to start.
QIcon ProgramIcon();

}  // namespace rigwin
