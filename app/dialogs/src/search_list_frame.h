/// @file search_list_frame.h
/// @brief The frame the two search dialogs share: their list above, Update on the left and
/// OK/Cancel on the right below it.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialog_texts.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {

/// The buttons of the frame; the dialog connects Update and reacts to the list's selection.
struct SearchListButtons {
    QPushButton* update = nullptr;
    QPushButton* ok = nullptr;
};

/// Lays out @p list with the Update (1239), OK (1) and Cancel (2) buttons on @p dialog. OK
/// accepts and Cancel rejects the dialog.
inline SearchListButtons LayOutSearchList(QDialog* dialog, QTreeWidget* list,
                                          const settings::CIniFileLang* lang) {
    using settings::LangId;
    auto text = [lang](LangId id) { return ToQt(LangText(lang, id)); };
    SearchListButtons made;
    made.update = new QPushButton(text(LangId::DLG_COMMON_MSG_UPDATE));
    made.update->setObjectName(ControlName(1239));
    made.ok = new QPushButton(text(LangId::DLG_COMMON_MSG_OK));
    made.ok->setObjectName(ControlName(1));
    made.ok->setDefault(true);
    auto* cancel = new QPushButton(text(LangId::DLG_COMMON_MSG_CANCEL));
    cancel->setObjectName(ControlName(2));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(made.update);
    buttons->addStretch(1);
    buttons->addWidget(made.ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(dialog);
    top->addWidget(list);
    top->addLayout(buttons);
    QObject::connect(made.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return made;
}

}  // namespace dialogs
