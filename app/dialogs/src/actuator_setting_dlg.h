/// @file actuator_setting_dlg.h
/// @brief `CDlgActuatorSetting`: the actuator layout, and per layout its strokes, centres, axis
/// numbers, reverse flags, geometry and effect values, with live test moves.
#pragma once

#include <QDialog>

#include <array>

#include <ormcs/actuator_setting.h>

#include "dialog_messages.h"

class QComboBox;
class QStackedWidget;
class QTabBar;

namespace settings {
class CIniFileLang;
}

namespace dialogs {

class ActuatorMoves;
class CTabDlgASTBase;

class CDlgActuatorSetting final : public QDialog {
  public:
    /// Opens on `setting` (not owned; OK writes it, nothing else does). A null setting shows
    /// "NULL parameter" and opens without pages. `moves` (not owned, may be null) receives the
    /// test moves while the dialog is open and must outlive it.
    CDlgActuatorSetting(const settings::CIniFileLang* lang, ActuatorSetting* setting,
                        ActuatorMoves* moves, QWidget* parent = nullptr);
    /// Destroys the pages, each of which ends its test and centres the actuators.
    ~CDlgActuatorSetting() override;

    /// The layout chosen in the combo (0 = not operated).
    int SelectedLayout() const;
    /// The page of layout `type`, or null.
    CTabDlgASTBase* PageOf(int type) const;

    /// OK: with a layout chosen, its page is written into the setting and the dialog closes;
    /// with "not operated" nothing happens; a value outside its range is refused with a message.
    void accept() override;
    /// Every close ends the pages' effect tests first.
    void done(int result) override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void ShowLayout(int type);
    void TabChanged();

    const settings::CIniFileLang* lang_;
    ActuatorSetting* setting_;
    MessageSink messages_;
    QComboBox* layout_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* noPage_ = nullptr;
    std::array<CTabDlgASTBase*, 5> pages_{};  // in tab order; owned by the stack
    bool selectingTab_ = false;
};

}  // namespace dialogs
