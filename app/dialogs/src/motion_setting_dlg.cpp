/*
 * Builds the motion settings dialog: body, seat and base groups of a mode combo, slider rows with
 * linked CLEdits and, for body and seat, an effect checkbox, plus a vehicle group for the soft and
 * vehicle name. sliders_[i] and edits_[i] hold the row built from MotionSliders()[i]. Values pass
 * through a MotionForm: Load reads the widgets, overlays the given settings with LoadMotionForm
 * and shows the result. accept checks the vehicle texts first, then writes the form, the vehicle
 * choice and the shift-shock copy into the MotionTargets, so Cancel leaves every target untouched.
 */
#include "motion_setting_dlg.h"
#include "dialog_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "dialog_fonts.h"
#include "dialog_texts.h"
#include "linked_edit.h"
#include "platform/text.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"
#include "shift_shock_dlg.h"

namespace dialogs {
namespace {

/// Command of the shift-shock menu item, used as the button's identifier.
constexpr int kShiftShockCommand = 32782;

using settings::LangId;

struct ModeCombo {
    int labelId;
    int comboId;
};

// Body and any other value fall through to the body group's ids.
ModeCombo ModeComboOf(MotionGroup group) {
    switch (group) {
        case MotionGroup::Seat:
            return {1173, 1003};
        case MotionGroup::Base:
            return {1194, 1004};
        case MotionGroup::Body:
            break;
    }
    return {1165, 1002};
}

}  // namespace

CMotionSettingDlg::CMotionSettingDlg(const settings::CIniFileLang* lang,
                                     const MotionTargets& targets, int supportFlags,
                                     std::vector<SoftItem> softs, const QString& title,
                                     QWidget* parent)
    : QDialog(parent),
      lang_(lang),
      targets_(targets),
      supportFlags_(supportFlags),
      softs_(std::move(softs)),
      messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg140"));
    setWindowTitle(title);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    // Every group is built before Load runs, because ReadForm and ShowForm dereference every
    // combo, slider, edit and checkbox.
    left->addWidget(BuildGroup(MotionGroup::Body));
    left->addWidget(BuildVehicleGroup());
    left->addStretch(1);
    columns->addLayout(left);
    columns->addWidget(BuildGroup(MotionGroup::Seat), 0, Qt::AlignTop);
    columns->addWidget(BuildGroup(MotionGroup::Base), 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    reset_ = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_INIT)));
    reset_->setObjectName(ControlName(1033));
    buttons->addWidget(reset_);
    // The shift-shock command gets a visible button, so the setting can be reached at all.
    shiftShockButton_ = new QPushButton(QStringLiteral("シフトショック設定"));
    shiftShockButton_->setObjectName(ControlName(kShiftShockCommand));
    buttons->addWidget(shiftShockButton_);
    buttons->addStretch(1);
    auto* ok = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_OK)));
    ok->setObjectName(ControlName(1));
    auto* cancel = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_CANCEL)));
    cancel->setObjectName(ControlName(2));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Enter must not close the dialog: no button is a default button.
    for (QPushButton* b : {reset_, shiftShockButton_, ok, cancel})
        b->setAutoDefault(false);

    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(buttons);

    connect(reset_, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
    connect(shiftShockButton_, &QPushButton::clicked, this, [this] { EditShiftShock(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The reset button stays visible if either the body or the seat default is given.
    if (targets_.defaultBody == nullptr && targets_.defaultSeat == nullptr)
        reset_->hide();
    // A user motion has no shift shock of its own to edit.
    if (targets_.shiftShock == nullptr)
        shiftShockButton_->hide();
    if (targets_.vehicle != nullptr) {
        // The softs are sorted first, so each item's data is its index into the sorted softs_,
        // which SelectedSoft and accept use. An empty list leaves no current item.
        SortSoftItems(softs_);
        for (size_t i = 0; i < softs_.size(); ++i)
            softName_->addItem(ToQt(softs_[i].title), static_cast<int>(i));
        softName_->setCurrentIndex(softs_.empty() ? -1 : 0);
    } else {
        softName_->setEnabled(false);
        vehicleName_->setEnabled(false);
        currentInfo_->setEnabled(false);
    }
    // Load runs after the combo is filled, so SelectSoft can find the vehicle's title.
    Load(targets_.body, targets_.seat, targets_.base);
    if (targets_.shiftShock != nullptr)
        shiftShock_ = *targets_.shiftShock;
}

CMotionSettingDlg::~CMotionSettingDlg() = default;

QWidget* CMotionSettingDlg::BuildGroup(MotionGroup group) {
    const int groupId = group == MotionGroup::Body   ? 1186
                        : group == MotionGroup::Seat ? 1187
                                                     : 1193;
    const LangId groupText = group == MotionGroup::Body   ? LangId::DLG_MOTIONSET_IN_VEHICLE_SET
                             : group == MotionGroup::Seat ? LangId::DLG_MOTIONSET_IN_SEAT_SET
                                                          : LangId::DLG_MOTIONSET_IN_BASE_SET;
    auto* box = new QGroupBox(ToQt(LangText(lang_, groupText)));
    box->setObjectName(ControlName(groupId));
    auto* layout = new QVBoxLayout(box);

    const ModeCombo ids = ModeComboOf(group);
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_ACTION_MODE)));
    modeLabel->setObjectName(ControlName(ids.labelId));
    auto* combo = new QComboBox;
    combo->setObjectName(ControlName(ids.comboId));
    // Each item carries its mode value as data, which ShowForm looks up with findData and ReadForm
    // returns.
    for (const ModeItem& item : ModeItems(group, supportFlags_))
        combo->addItem(ToQt(LangText(lang_, item.text)), item.mode);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(combo, 1);
    layout->addLayout(modeRow);
    (group == MotionGroup::Body   ? bodyMode_
     : group == MotionGroup::Seat ? seatMode_
                                  : baseMode_) = combo;

    // The first six rows of the seat and base groups are two sub-groups of three.
    QGridLayout* grid = nullptr;
    // The main grid is added after the two sub-group boxes, so the remaining rows appear below
    // them.
    QGridLayout* main = new QGridLayout;
    QGridLayout* sub[2] = {nullptr, nullptr};
    if (group != MotionGroup::Body) {
        const int subIds[2] = {group == MotionGroup::Seat ? 1188 : 1202,
                               group == MotionGroup::Seat ? 1189 : 1206};
        const LangId subTexts[2] = {group == MotionGroup::Seat ? LangId::DLG_MOTIONSET_IN_SEAT_L_R
                                                               : LangId::DLG_MOTIONSET_IN_BASE_F,
                                    group == MotionGroup::Seat ? LangId::DLG_MOTIONSET_IN_SEAT_C_F
                                                               : LangId::DLG_MOTIONSET_IN_BASE_R};
        for (int k = 0; k < 2; ++k) {
            auto* subBox = new QGroupBox(ToQt(LangText(lang_, subTexts[k])));
            subBox->setObjectName(ControlName(subIds[k]));
            sub[k] = new QGridLayout(subBox);
            layout->addWidget(subBox);
        }
    }
    layout->addLayout(main);

    const QFont editFont = ValueFont(font());
    // The edit width fits the text "10000.00" in the value font plus 12 pixels.
    const int editWidth = QFontMetrics(editFont).horizontalAdvance(QStringLiteral("10000.00")) + 12;
    int inGroup = 0;
    const auto& rows = MotionSliders();
    for (size_t i = 0; i < rows.size(); ++i) {
        const MotionSlider& s = rows[i];
        if (s.group != group)
            continue;
        // In the seat and base groups, rows 0 to 2 of the group go to sub[0], rows 3 to 5 to
        // sub[1] and later rows to the main grid. Body rows always go to the main grid.
        grid = (group != MotionGroup::Body && inGroup < 6) ? sub[inGroup / 3] : main;
        const int row = grid->rowCount();
        auto* label = new QLabel(ToQt(LangText(lang_, s.label)));
        label->setObjectName(ControlName(s.labelId));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(ControlName(s.sliderId));
        slider->setRange(s.min, s.max);
        slider->setMinimumWidth(140);
        auto* edit = new CLEdit;
        edit->setObjectName(ControlName(s.editId));
        edit->setFont(editFont);
        edit->setFixedWidth(editWidth);
        edit->Link(slider, s.format);
        grid->addWidget(label, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(edit, row, 2);
        // Hidden rows are still built and stored, so every index of sliders_ and edits_ is filled
        // for ReadForm and ShowForm.
        if (s.hidden) {
            label->hide();
            slider->hide();
            edit->hide();
        }
        // A disabled slider still keeps its position, and ReadForm still reads it.
        const bool enabled = SliderEnabled(s, supportFlags_);
        slider->setEnabled(enabled);
        edit->setEnabled(enabled);
        connect(slider, &QSlider::valueChanged, edit, [edit](int v) { edit->ShowPosition(v); });
        // The index is the row's position in MotionSliders(), not within the group, so these
        // arrays span all three groups.
        sliders_[i] = slider;
        edits_[i] = edit;
        ++inGroup;
    }

    if (group != MotionGroup::Base) {
        auto* effect = new QCheckBox(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_EFFECT)));
        effect->setObjectName(ControlName(group == MotionGroup::Body ? 1247 : 1248));
        layout->addWidget(effect);
        (group == MotionGroup::Body ? bodyEffect_ : seatEffect_) = effect;
    }
    return box;
}

QWidget* CMotionSettingDlg::BuildVehicleGroup() {
    auto* box = new QGroupBox(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_VEHICLE_INFO)));
    box->setObjectName(ControlName(1190));
    auto* grid = new QGridLayout(box);
    auto* softLabel = new QLabel(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_SOFT_NAME)));
    softLabel->setObjectName(ControlName(1191));
    softName_ = new QComboBox;
    softName_->setObjectName(ControlName(1061));
    // An editable combo with NoInsert never adds typed text as an item; SelectedSoft treats such
    // text as no choice.
    softName_->setEditable(true);
    softName_->setInsertPolicy(QComboBox::NoInsert);
    auto* vehicleLabel = new QLabel(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_VEHICLE_NAME)));
    vehicleLabel->setObjectName(ControlName(1192));
    vehicleName_ = new QLineEdit;
    vehicleName_->setObjectName(ControlName(1062));
    currentInfo_ = new QPushButton(ToQt(LangText(lang_, LangId::DLG_MOTIONSET_IN_CURRENT_INFO)));
    currentInfo_->setObjectName(ControlName(1063));
    currentInfo_->setAutoDefault(false);
    grid->addWidget(softLabel, 0, 0);
    grid->addWidget(softName_, 0, 1);
    grid->addWidget(vehicleLabel, 1, 0);
    grid->addWidget(vehicleName_, 1, 1);
    grid->addWidget(currentInfo_, 2, 1, Qt::AlignRight);
    connect(currentInfo_, &QPushButton::clicked, this, [this] { ShowCurrentVehicle(); });
    return box;
}

MotionForm CMotionSettingDlg::ReadForm() const {
    MotionForm form;
    auto modeOf = [](const QComboBox* c) {
        // A combo with no current item yields mode 0.
        return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
    };
    form.bodyMode = modeOf(bodyMode_);
    form.seatMode = modeOf(seatMode_);
    form.baseMode = modeOf(baseMode_);
    for (size_t i = 0; i < kMotionSliderCount; ++i)
        form.positions[i] = sliders_[i]->value();
    form.bodyEffect = bodyEffect_->isChecked();
    form.seatEffect = seatEffect_->isChecked();
    return form;
}

void CMotionSettingDlg::ShowForm(const MotionForm& form) {
    auto select = [](QComboBox* c, int mode) {
        const int index = c->findData(mode);
        // A mode that no item carries shows the first item.
        c->setCurrentIndex(index < 0 ? 0 : index);
    };
    select(bodyMode_, form.bodyMode);
    select(seatMode_, form.seatMode);
    select(baseMode_, form.baseMode);
    for (size_t i = 0; i < kMotionSliderCount; ++i) {
        sliders_[i]->setValue(form.positions[i]);
        // Every edit is rewritten, also where the position did not change.
        edits_[i]->ShowPosition(sliders_[i]->value());
    }
    bodyEffect_->setChecked(form.bodyEffect);
    seatEffect_->setChecked(form.seatEffect);
}

void CMotionSettingDlg::Load(const BodySetting* body, const ChairSetting* seat,
                             const BodyBaseSetting* base) {
    // Starting from what the widgets show means LoadMotionForm works on the current values rather
    // than on an empty form.
    MotionForm form = ReadForm();
    LoadMotionForm(form, body, seat, base, supportFlags_);
    ShowForm(form);
    // The vehicle is selected only when editing one and a body or seat setting is given, so a
    // reset without those defaults leaves the vehicle fields as they are.
    if (targets_.vehicle != nullptr && (body != nullptr || seat != nullptr))
        SelectSoft(platform::FixedView(targets_.vehicle->gameTitle),
                   platform::FixedView(targets_.vehicle->vehicleName));
}

void CMotionSettingDlg::SelectSoft(std::u16string_view title, std::u16string_view vehicleName) {
    const int index = FindSoftItem(softs_, title);
    // An unknown title leaves the combo's selection alone, but the vehicle name is still replaced.
    if (index >= 0)
        softName_->setCurrentIndex(softName_->findData(index));
    vehicleName_->setText(ToQt(vehicleName));
}

int CMotionSettingDlg::SelectedSoft() const {
    // Typing into the combo deselects its item, as the drop-down list does: an item counts
    // only while the text shown is that item's text.
    const int index = softName_->currentIndex();
    // For example, with item "A" selected and the text changed to "AB", this returns -1.
    if (index < 0 || softName_->itemText(index) != softName_->currentText())
        return -1;
    return softName_->itemData(index).toInt();
}

void CMotionSettingDlg::ResetToDefaults() {
    Load(targets_.defaultBody, targets_.defaultSeat, targets_.defaultBase);
}

void CMotionSettingDlg::ShowCurrentVehicle() {
    if (targets_.currentVehicle == nullptr)
        return;
    SelectSoft(platform::FixedView(targets_.currentVehicle->gameTitle),
               platform::FixedView(targets_.currentVehicle->vehicleName));
}

void CMotionSettingDlg::EditShiftShock() {
    if (targets_.shiftShock == nullptr)
        return;
    CDlgShiftShock dialog(&shiftShock_, this);
    dialog.exec();
}

void CMotionSettingDlg::accept() {
    // The soft choice is read only when a vehicle is edited; otherwise it is -1, which gives no
    // selected item.
    const int soft = targets_.vehicle != nullptr ? SelectedSoft() : -1;
    const SoftItem* selected = soft >= 0 ? &softs_[static_cast<size_t>(soft)] : nullptr;
    const std::u16string vehicleName = FromQt(vehicleName_->text());
    // When CheckVehicleTexts returns a message, a warning is shown and the dialog stays open with
    // nothing written.
    if (auto message = CheckVehicleTexts(selected, vehicleName)) {
        messages_(this, ToQt(*message), ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_ERR)),
                  MessageKind::Warning);
        return;
    }
    // The motion form is written only when all three targets are set.
    if (targets_.body != nullptr && targets_.seat != nullptr && targets_.base != nullptr)
        ApplyMotionForm(ReadForm(), *targets_.body, *targets_.seat, *targets_.base);
    if (targets_.vehicle != nullptr)
        ApplyVehicleChoice(selected, vehicleName, *targets_.vehicle);
    if (targets_.shiftShock != nullptr)
        *targets_.shiftShock = shiftShock_;
    QDialog::accept();
}

void CMotionSettingDlg::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape never close this dialog; OK, Cancel and the close box do.
    if (!TakeEnterAndEscape(e))
        QDialog::keyPressEvent(e);
}

}  // namespace dialogs
