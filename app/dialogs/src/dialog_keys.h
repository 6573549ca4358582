/// @file dialog_keys.h
/// @brief Enter and Escape on the dialogs and pages that move the rig while they are open.
#pragma once

#include <QKeyEvent>

namespace dialogs {

/// Takes Enter and Escape (the event is accepted, true is returned), so they neither press a
/// default button nor close the dialog: a test move running in it stops only through OK,
/// Cancel or the close box, which stop it first. Other keys return false and go to the
/// widget's own handling.
inline bool TakeEnterAndEscape(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->accept();
            return true;
        default:
            return false;
    }
}

}  // namespace dialogs
