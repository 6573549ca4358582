/*
 * Builds one layout page of the actuator setting dialog from its row table and keeps the controls,
 * the form and the real actuators in step. The constructor lays out the body, seat and base boxes,
 * the effect box and the preset buttons, creating each row's controls through MakeRow, then shows
 * the form loaded from the setting. A user change goes one way: ReadForm captures the controls, a
 * form function (UpdateRow, ApplyPreset) changes the form and returns commands, ShowForm puts it
 * back with updating_ set so no slider signal feeds back, SendAll sends the commands, and
 * ControlsChanged hands a running effect test its new command. The destructor stops the test and
 * centres the actuators.
 */
#include "actuator_page.h"
#include "dialog_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "actuator_moves.h"
#include "dialog_fonts.h"
#include "dialog_texts.h"
#include "linked_edit.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {
namespace {

using settings::LangId;

// Object-name ids of the effect test's start and stop buttons.
constexpr int kTestStartId = 1155;
constexpr int kTestStopId = 1156;

// Stroke and actuator rows show hundredths (position 1234 reads 12.34); every other row kind shows
// the whole position.
ValueFormat FormatOf(const ActuatorRow& row) {
    return row.kind == ActuatorRowKind::Stroke || row.kind == ActuatorRowKind::Actuator
               ? ValueFormat::Hundredths
               : ValueFormat::Whole;
}

// Items 0 through highest: with highest 3 the combo holds 0, 1, 2, 3, so the item index equals the
// axis number, which ReadForm and ShowForm use directly.
QComboBox* AxisCombo(int id, int highest) {
    auto* combo = new QComboBox;
    combo->setObjectName(ControlName(id));
    for (int i = 0; i <= highest; ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(0);
    return combo;
}

QLabel* Label(const QString& text) {
    return new QLabel(text);
}

}  // namespace

// rows_ is sized to the row table up front; MakeRow fills each entry by its row index, whichever
// box the row lands in.
CTabDlgASTBase::CTabDlgASTBase(const ActuatorPage& page, const settings::CIniFileLang* lang,
                               const ActuatorSetting& setting, ActuatorMoves* moves,
                               QWidget* parent)
    : QWidget(parent), page_(page), moves_(moves), rows_(page.rows.size()), worker_(moves) {
    // The page's object name is "dlg" followed by its resource id, for example 145 gives "dlg145".
    setObjectName(QStringLiteral("dlg%1").arg(page.resourceId));

    // Body on the left, the rest on the right; without body actuators (2-axis) the seat takes
    // the left column, so its box and the effect box stand side by side.
    const bool hasBody =
        std::any_of(page_.rows.begin(), page_.rows.end(),
                    [](const ActuatorRow& r) { return r.group == ActuatorGroup::Body; });
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // BuildGroup gives null for a group with no rows, so a layout without base rows gets no base
    // box.
    for (ActuatorGroup group : {ActuatorGroup::Body, ActuatorGroup::Seat, ActuatorGroup::Base}) {
        QWidget* box = BuildGroup(group, lang);
        if (box == nullptr)
            continue;
        const bool onLeft =
            group == ActuatorGroup::Body || (!hasBody && group == ActuatorGroup::Seat);
        (onLeft ? left : right)->addWidget(box);
    }
    right->addWidget(BuildEffectGroup(lang));
    left->addStretch(1);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addWidget(BuildPresets(lang));
    // Pages of other layouts may be taller: the room left over goes below the presets.
    top->addStretch(1);

    // Only now do the controls exist to show the loaded form; ShowForm sets updating_, so this
    // first fill sends no command.
    ShowForm(LoadPageForm(page_, setting));
}

// The worker is stopped first so no effect command follows the centring; the centres sent are the
// saved ones the engine knows, not those the page may show.
CTabDlgASTBase::~CTabDlgASTBase() {
    worker_.Stop();
    if (moves_ != nullptr)
        moves_->SendCentres();
}

// Returns null when no row belongs to `group`. Rows go in row-table order across five columns:
// label, axis combo, slider, edit and reverse box; the reverse caption appears only when some row
// of this box has a reverse id.
QWidget* CTabDlgASTBase::BuildGroup(ActuatorGroup group, const settings::CIniFileLang* lang) {
    bool any = false;
    bool anyReverse = false;
    for (const ActuatorRow& row : page_.rows) {
        if (row.group != group)
            continue;
        any = true;
        anyReverse = anyReverse || row.reverseId != 0;
    }
    if (!any)
        return nullptr;
    QString title;
    int id = 0;
    switch (group) {
        case ActuatorGroup::Body:
            title = ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_BODY));
            id = 1186;
            break;
        case ActuatorGroup::Seat:
            title = ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_SEAT));
            id = 1187;
            break;
        case ActuatorGroup::Base:
            title = QStringLiteral("車体ベース");
            id = 1188;
            break;
        // BuildGroup is only called with Body, Seat and Base; effect rows are built by
        // BuildEffectGroup.
        case ActuatorGroup::Effect:
            break;
    }
    auto* box = new QGroupBox(title);
    box->setObjectName(ControlName(id));
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(2, 1);
    bool header = false;
    for (size_t i = 0; i < page_.rows.size(); ++i) {
        const ActuatorRow& row = page_.rows[i];
        if (row.group != group)
            continue;
        if (row.kind == ActuatorRowKind::Actuator && !header) {
            // Column captions above the first actuator of the box.
            const int r = grid->rowCount();
            grid->addWidget(Label(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_AXIS_NO))), r, 1);
            grid->addWidget(Label(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_CENTER))), r, 2);
            if (anyReverse)
                grid->addWidget(Label(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_REVERSE))), r,
                                4);
            header = true;
        }
        // A stroke row that follows others in this box gets a separator spanning all five columns
        // first.
        if (row.kind == ActuatorRowKind::Stroke && grid->rowCount() > 1) {
            // A second stroke in one box starts a group of its own (seat C and F).
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            grid->addWidget(line, grid->rowCount(), 0, 1, 5);
        }
        // The reference into rows_ stays valid because rows_ is never resized after construction.
        RowControls& c = MakeRow(i);
        const int r = grid->rowCount();
        grid->addWidget(Label(ToQt(LangText(lang, row.label))), r, 0);
        if (c.combo != nullptr)
            grid->addWidget(c.combo, r, 1);
        grid->addWidget(c.slider, r, 2);
        grid->addWidget(c.edit, r, 3);
        if (c.reverse != nullptr)
            grid->addWidget(c.reverse, r, 4, Qt::AlignCenter);
    }
    return box;
}

QWidget* CTabDlgASTBase::BuildEffectGroup(const settings::CIniFileLang* lang) {
    auto* box = new QGroupBox(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_EFFECT)));
    box->setObjectName(ControlName(1210));
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    // Created before the effect rows so MakeRow can give Data1 and Data2 rows this combo as their
    // own.
    effectAxis_ = AxisCombo(kEffectAxisComboId, page_.axisItemMax);
    auto* start = new QPushButton(QStringLiteral(">"));
    start->setObjectName(ControlName(kTestStartId));
    auto* stop = new QPushButton(QStringLiteral("●"));
    stop->setObjectName(ControlName(kTestStopId));
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(effectAxis_);
    testRow->addStretch(1);
    testRow->addWidget(Label(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_EFFECT_TEST))));
    testRow->addWidget(start);
    testRow->addWidget(stop);
    grid->addWidget(Label(ToQt(LangText(lang, LangId::DLG_ACTUATORSET_IN_AXIS_NO))), 0, 0);
    grid->addLayout(testRow, 0, 1, 1, 2);
    for (size_t i = 0; i < page_.rows.size(); ++i) {
        const ActuatorRow& row = page_.rows[i];
        if (row.group != ActuatorGroup::Effect)
            continue;
        RowControls& c = MakeRow(i);
        const int r = grid->rowCount();
        grid->addWidget(Label(ToQt(LangText(lang, row.label))), r, 0);
        grid->addWidget(c.slider, r, 1);
        grid->addWidget(c.edit, r, 2);
    }
    // Neither button becomes the dialog's default button when focused.
    for (QPushButton* b : {start, stop})
        b->setAutoDefault(false);
    connect(start, &QPushButton::clicked, this, [this] { StartTest(); });
    connect(stop, &QPushButton::clicked, this, [this] { StopTestAndCentre(); });
    // Changing the effect axis during a test retargets the running test at once.
    connect(effectAxis_, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    return box;
}

QWidget* CTabDlgASTBase::BuildPresets(const settings::CIniFileLang* lang) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < page_.presets.size(); ++i) {
        const ActuatorPreset& preset = page_.presets[i];
        // A preset flagged languageText shows the common initial-value caption; any other preset
        // shows its own fixed text.
        const QString text = preset.languageText ? ToQt(LangText(lang, LangId::DLG_COMMON_MSG_INIT))
                                                 : ToQt(std::u16string_view(preset.text));
        auto* button = new QPushButton(text);
        button->setObjectName(ControlName(preset.buttonId));
        button->setAutoDefault(false);
        row->addWidget(button);
        // The index is captured, and ApplyPresetButton checks it against the preset list again.
        connect(button, &QPushButton::clicked, this, [this, i] { ApplyPresetButton(i); });
    }
    row->addStretch(1);
    return bar;
}

CTabDlgASTBase::RowControls& CTabDlgASTBase::MakeRow(size_t index) {
    const ActuatorRow& row = page_.rows[index];
    RowControls& c = rows_[index];
    c.slider = new QSlider(Qt::Horizontal);
    c.slider->setObjectName(ControlName(row.sliderId));
    c.slider->setPageStep(kSliderPageStep);
    c.slider->setMinimumWidth(160);
    c.edit = new CLEdit;
    c.edit->setObjectName(ControlName(row.editId));
    const QFont editFont = ValueFont(font());
    c.edit->setFont(editFont);
    // Wide enough for "250.00" in the value font plus a margin, so every edit has the same width
    // whatever its format.
    c.edit->setFixedWidth(QFontMetrics(editFont).horizontalAdvance(QStringLiteral("250.00")) + 16);
    // The slider's range is not set here; ShowForm sets it from the form.
    c.edit->Link(c.slider, FormatOf(row));
    if (row.kind == ActuatorRowKind::Actuator) {
        c.combo = AxisCombo(row.comboId, page_.axisItemMax);
        connect(c.combo, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    } else if (row.kind == ActuatorRowKind::Data1 || row.kind == ActuatorRowKind::Data2) {
        c.combo = effectAxis_;
    }
    if (row.reverseId != 0) {
        c.reverse = new QCheckBox;
        c.reverse->setObjectName(ControlName(row.reverseId));
        connect(c.reverse, &QCheckBox::toggled, this, [this] { ControlsChanged(); });
    }
    CLEdit* edit = c.edit;
    // The edit follows every change, whether made by the page or the user; only user moves go on
    // to SliderMoved, which would otherwise re-enter itself through ShowForm.
    connect(c.slider, &QSlider::valueChanged, this, [this, index, edit](int value) {
        edit->ShowPosition(value);
        if (!updating_)
            SliderMoved(index);
    });
    return c;
}

// A row without a combo reports axis 0 and without a reverse box reports false; the slider maximum
// travels as centreMax so ShowForm can rebuild the range through RangeOf.
ActuatorPageForm CTabDlgASTBase::ReadForm() const {
    ActuatorPageForm form;
    form.rows.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RowControls& c = rows_[i];
        ActuatorRowState& state = form.rows[i];
        state.position = c.slider->value();
        state.centreMax = c.slider->maximum();
        state.axis = c.combo != nullptr ? c.combo->currentIndex() : 0;
        state.reverse = c.reverse != nullptr && c.reverse->isChecked();
    }
    return form;
}

// updating_ is saved and restored rather than cleared, so a call made while the page is already
// updating leaves the flag set. Only rows present in both the controls and the form are touched.
void CTabDlgASTBase::ShowForm(const ActuatorPageForm& form) {
    const bool wasUpdating = updating_;
    updating_ = true;
    for (size_t i = 0; i < rows_.size() && i < form.rows.size(); ++i) {
        const ActuatorRow& row = page_.rows[i];
        const ActuatorRowState& state = form.rows[i];
        RowControls& c = rows_[i];
        const SliderRange range = RangeOf(row, state.centreMax);
        c.slider->setRange(range.min, range.max);
        // The value is set after the range, so QSlider clamps it into the new range, and the edit
        // text comes from the clamped value, not from state.position.
        c.slider->setValue(state.position);
        c.edit->setText(ToQt(RowText(row, c.slider->value())));
        if (c.combo != nullptr &&
            (row.kind == ActuatorRowKind::Actuator || row.kind == ActuatorRowKind::Data1))
            c.combo->setCurrentIndex(state.axis);
        if (c.reverse != nullptr)
            c.reverse->setChecked(state.reverse);
    }
    updating_ = wasUpdating;
}

// The form changed by UpdateRow is shown before its commands go out; a running test then gets the
// effect command for the new state.
void CTabDlgASTBase::SliderMoved(size_t index) {
    ActuatorPageForm form = ReadForm();
    const std::vector<ActuatorCommand> commands = UpdateRow(page_, form, index, true);
    ShowForm(form);
    SendAll(commands);
    ControlsChanged();
}

// An empty list leaves a running test alone.
void CTabDlgASTBase::SendAll(const std::vector<ActuatorCommand>& commands) {
    if (commands.empty())
        return;
    // A positioning command ends a running effect test first, so the two never mix.
    worker_.Stop();
    if (moves_ == nullptr)
        return;
    // Commands go out in list order.
    for (const ActuatorCommand& command : commands) {
        if (!moves_->Send(command))
            return;  // refused: the rest would be too
    }
}

// Nothing happens while the page sets its own controls or while no test runs; otherwise the worker
// gets a command built from all current controls.
void CTabDlgASTBase::ControlsChanged() {
    if (updating_ || !worker_.Active())
        return;
    worker_.Update(EffectCommand(page_, ReadForm()));
}

// The done callback only queues Reap on this page's event loop, so Reap runs on the page's thread
// whichever thread calls the callback.
void CTabDlgASTBase::StartTest() {
    // The worker reads no control: it gets the command, and every later change, from here.
    worker_.Start(EffectCommand(page_, ReadForm()), [this] {
        QMetaObject::invokeMethod(
            this, [this] { worker_.Reap(); }, Qt::QueuedConnection);
    });
}

void CTabDlgASTBase::StopTestAndCentre() {
    worker_.Stop();
    // To the centres the page shows: they may differ from the saved ones the engine knows.
    if (moves_ == nullptr)
        return;
    // Sending stops at the first refusal, as in SendAll.
    for (const ActuatorCommand& command : ShownCentreCommands(page_, ReadForm())) {
        if (!moves_->Send(command))
            return;
    }
}

// Nothing is centred here; the destructor does that later.
void CTabDlgASTBase::StopTest() {
    worker_.Stop();
}

// An out-of-range index does nothing. Otherwise this takes the same path as a slider move: read,
// apply the preset, show, send, then update a running test.
void CTabDlgASTBase::ApplyPresetButton(size_t index) {
    if (index >= page_.presets.size())
        return;
    ActuatorPageForm form = ReadForm();
    const std::vector<ActuatorCommand> commands = ApplyPreset(page_, page_.presets[index], form);
    ShowForm(form);
    SendAll(commands);
    ControlsChanged();
}

void CTabDlgASTBase::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape stay on the page: they neither press a button nor close the dialog.
    if (!TakeEnterAndEscape(e))
        QWidget::keyPressEvent(e);
}

CTabDlgAST1::CTabDlgAST1(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                         ActuatorMoves* moves, QWidget* parent)
    : CTabDlgASTBase(*PageOfType(1), lang, setting, moves, parent) {}

CTabDlgAST2::CTabDlgAST2(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                         ActuatorMoves* moves, QWidget* parent)
    : CTabDlgASTBase(*PageOfType(2), lang, setting, moves, parent) {}

CTabDlgAST3::CTabDlgAST3(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                         ActuatorMoves* moves, QWidget* parent)
    : CTabDlgASTBase(*PageOfType(3), lang, setting, moves, parent) {}

// The class numbers do not follow the page types: CTabDlgAST4 takes page type 5 and CTabDlgAST5
// takes type 4.
CTabDlgAST4::CTabDlgAST4(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                         ActuatorMoves* moves, QWidget* parent)
    : CTabDlgASTBase(*PageOfType(5), lang, setting, moves, parent) {}

CTabDlgAST5::CTabDlgAST5(const settings::CIniFileLang* lang, const ActuatorSetting& setting,
                         ActuatorMoves* moves, QWidget* parent)
    : CTabDlgASTBase(*PageOfType(4), lang, setting, moves, parent) {}

}  // namespace dialogs
