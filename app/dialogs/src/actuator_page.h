/// @file actuator_page.h
/// @brief The layout pages of the actuator setting dialog. One base class builds a page's
/// controls from its row table (actuator_form.h) and runs its test moves; the five final
/// classes name the layouts.
#pragma once

#include <QWidget>

#include <vector>

#include <ormcs/actuator_setting.h>

#include "actuator_form.h"
#include "effect_test_worker.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

namespace settings {
class CIniFileLang;
}

namespace dialogs {

class ActuatorMoves;
class CLEdit;

class CTabDlgASTBase : public QWidget {
  public:
    /// Builds the page for `page` and opens it on `setting`. `moves` (not owned, may be null)
    /// receives the test moves and must outlive the page.
    CTabDlgASTBase(const ActuatorPage& page, const settings::CIniFileLang* lang,
                   const ActuatorSetting& setting, ActuatorMoves* moves, QWidget* parent = nullptr);
    /// Stops the effect test and sends every actuator to its centre.
    ~CTabDlgASTBase() override;

    const ActuatorPage& page() const { return page_; }
    /// The state of the page's value controls.
    ActuatorPageForm ReadForm() const;

    /// The effect test button ">": starts the worker on the current controls; a test already
    /// running is stopped and started again with them.
    void StartTest();
    /// The stop button: ends the test and sends every actuator to the centre the page shows.
    void StopTestAndCentre();
    /// Ends the test without moving anything (before the dialog closes).
    void StopTest();
    bool testActive() const { return worker_.Active(); }
    const EffectTestWorker& worker() const { return worker_; }

    /// A preset button (index into page().presets).
    void ApplyPresetButton(size_t index);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    struct RowControls {
        QComboBox* combo = nullptr;
        QSlider* slider = nullptr;
        CLEdit* edit = nullptr;
        QCheckBox* reverse = nullptr;
    };

    QWidget* BuildGroup(ActuatorGroup group, const settings::CIniFileLang* lang);
    QWidget* BuildEffectGroup(const settings::CIniFileLang* lang);
    QWidget* BuildPresets(const settings::CIniFileLang* lang);
    RowControls& MakeRow(size_t index);
    void ShowForm(const ActuatorPageForm& form);
    void SliderMoved(size_t index);
    void SendAll(const std::vector<ActuatorCommand>& commands);
    void ControlsChanged();

    const ActuatorPage& page_;
    ActuatorMoves* moves_;
    std::vector<RowControls> rows_;
    QComboBox* effectAxis_ = nullptr;
    EffectTestWorker worker_;
    bool updating_ = false;  // controls are being set by the page, not by the user
};

/// 6-axis: body FL, FR, RL, RR and seat L, R.
class CTabDlgAST1 final : public CTabDlgASTBase {
  public:
    CTabDlgAST1(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                ActuatorMoves* moves, QWidget* parent = nullptr);
};

/// 7-axis: body corners, seat L, R and seat C, F.
class CTabDlgAST2 final : public CTabDlgASTBase {
  public:
    CTabDlgAST2(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                ActuatorMoves* moves, QWidget* parent = nullptr);
};

/// "ORMIX-L": six body actuators and seat C.
class CTabDlgAST3 final : public CTabDlgASTBase {
  public:
    CTabDlgAST3(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                ActuatorMoves* moves, QWidget* parent = nullptr);
};

/// 2-axis: seat L, R.
class CTabDlgAST4 final : public CTabDlgASTBase {
  public:
    CTabDlgAST4(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                ActuatorMoves* moves, QWidget* parent = nullptr);
};

/// 8-axis: body corners, seat L, R and the body base F, R.
class CTabDlgAST5 final : public CTabDlgASTBase {
  public:
    CTabDlgAST5(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                ActuatorMoves* moves, QWidget* parent = nullptr);
};

}  // namespace dialogs
