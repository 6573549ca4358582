/*
 * Builds a modal form for per-gear shift-shock settings: an on/off checkbox, then one row per gear
 * holding a rate slider, a label that shows the slider's value as text through ShiftRateLabel, and
 * a timer text field. The constructor fills the controls from the record through
 * LoadShiftShockForm when one is given. ReadForm gathers the control state into a ShiftShockForm,
 * and accept passes it to ApplyShiftShockForm, closing only when that check passes. The checkbox
 * enables or disables the gear rows through ApplyEnabling, and warnings go through a message sink
 * the caller can replace.
 */
#include "shift_shock_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "dialog_fonts.h"
#include "qt_text.h"

namespace dialogs {

// This dialog's texts are its own fixed texts; it takes none from the language table.
CDlgShiftShock::CDlgShiftShock(ShiftShockSetting* setting, QWidget* parent)
    : QDialog(parent), setting_(setting), messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg149"));
    setWindowTitle(QStringLiteral("シフトショック設定"));

    valid_ = new QCheckBox(QStringLiteral("使用する"));
    valid_->setObjectName(ControlName(kShiftValidCheck));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("シフト")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("倍率")), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("タイマー(msec)")), 0, 3);
    const QFont labelFont = ValueFont(font());
    for (int g = 0; g < kShiftShockGears; ++g) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(ControlName(kShiftRateSliders[g]));
        slider->setRange(0, kShiftRateMax);
        slider->setMinimumWidth(160);
        // This placeholder stays only until a value is shown; with a null setting no value is ever
        // loaded, so it remains.
        auto* label = new QLabel(QStringLiteral("XX.X"));
        label->setObjectName(ControlName(kShiftRateLabels[g]));
        label->setFont(labelFont);
        // The width fits the text "10.0" plus a small margin, so the grid column does not shift as
        // the label's text changes.
        label->setMinimumWidth(QFontMetrics(labelFont).horizontalAdvance(QStringLiteral("10.0")) +
                               8);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* timer = new QLineEdit;
        timer->setObjectName(ControlName(kShiftTimerEdits[g]));
        timer->setMaximumWidth(90);
        grid->addWidget(new QLabel(QString::number(g + 1)), g + 1, 0);
        grid->addWidget(slider, g + 1, 1);
        grid->addWidget(label, g + 1, 2);
        grid->addWidget(timer, g + 1, 3);
        // Fires on every slider change, including the setValue calls made while loading below.
        connect(slider, &QSlider::valueChanged, label,
                [label](int v) { label->setText(QString::fromStdString(ShiftRateLabel(v))); });
        rates_[g] = slider;
        labels_[g] = label;
        timers_[g] = timer;
    }

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(ControlName(1));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
    cancel->setObjectName(ControlName(2));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(valid_);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(valid_, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });

    if (setting_ != nullptr) {
        const ShiftShockForm form = LoadShiftShockForm(*setting_);
        valid_->setChecked(form.valid);
        for (int g = 0; g < kShiftShockGears; ++g) {
            rates_[g]->setValue(form.rates[g]);
            // Set directly because setValue emits no valueChanged when the loaded rate equals the
            // slider's starting value of 0, which would leave the placeholder in place; value() is
            // read back, so a rate outside 0..kShiftRateMax is shown clamped.
            labels_[g]->setText(QString::fromStdString(ShiftRateLabel(rates_[g]->value())));
            timers_[g]->setText(ToQt(form.timers[g]));
        }
    }
    // Needed after loading: setChecked(false) on an already unchecked box emits no toggled, so
    // without this call the rows would stay enabled.
    ApplyEnabling();
}

void CDlgShiftShock::ApplyEnabling() {
    const bool on = valid_->isChecked();
    for (int g = 0; g < kShiftShockGears; ++g) {
        // Only the sliders and timer fields follow the checkbox; the rate labels stay enabled.
        rates_[g]->setEnabled(on);
        timers_[g]->setEnabled(on);
    }
}

ShiftShockForm CDlgShiftShock::ReadForm() const {
    ShiftShockForm form;
    form.valid = valid_->isChecked();
    for (int g = 0; g < kShiftShockGears; ++g) {
        form.rates[g] = rates_[g]->value();
        form.timers[g] = FromQt(timers_[g]->text());
    }
    return form;
}

void CDlgShiftShock::accept() {
    ShiftShockSetting scratch{};
    // With no record, the form is still checked against a throwaway record, so bad input still
    // warns and the dialog still stays open.
    ShiftShockSetting& target = setting_ != nullptr ? *setting_ : scratch;
    const FieldCheck r = ApplyShiftShockForm(ReadForm(), target);
    if (!r.ok) {
        messages_(this, ToQt(r.message), windowTitle(), MessageKind::Warning);
        // The failing field is found by its control id; when no line edit has that name, only the
        // message is shown.
        if (auto* edit = findChild<QLineEdit*>(ControlName(r.controlId))) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    QDialog::accept();
}

}  // namespace dialogs
