/*
 * Edits a GameSetting through seven edits and one check box, whose enabled state comes from
 * useFlags through GameControlEnabled. The constructor lays out four groups, hides the send-port
 * controls and shows target_ through LoadGameTexts and ShowTexts; ReadTexts and ShowTexts move the
 * same eight fields in opposite directions. ResetToDefaults runs the texts on screen through
 * LoadGameTexts with the defaults, and accept hands the texts, useFlags and the password check to
 * ApplyGameTexts, closing only when it reports ok and otherwise focusing the control it names.
 */
#include "game_setting_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_texts.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {
namespace {

using settings::LangId;

// An id of 0 leaves the label unnamed, as for the unit labels "ms" and "second".
QLabel* Label(const QString& text, int id) {
    auto* label = new QLabel(text);
    if (id != 0)
        label->setObjectName(ControlName(id));
    return label;
}

}  // namespace

// The enabled state is fixed here from useFlags_, so useFlags_ must be set before this runs; the
// member initializer list does that before the constructor body calls AddEdit.
QLineEdit* CGameSettingDlg::AddEdit(int id) {
    auto* edit = new QLineEdit;
    edit->setObjectName(ControlName(id));
    edit->setEnabled(GameControlEnabled(id, useFlags_));
    return edit;
}

CGameSettingDlg::CGameSettingDlg(const settings::CIniFileLang* lang, GameSetting& target,
                                 const GameSetting* defaults, int useFlags, PasswordCheck check,
                                 const QString& title, QWidget* parent)
    : QDialog(parent),
      lang_(lang),
      target_(target),
      defaults_(defaults),
      useFlags_(useFlags),
      check_(std::move(check)),
      messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg129"));
    setWindowTitle(title);
    auto text = [this](LangId id) { return ToQt(LangText(lang_, id)); };
    auto group = [&](LangId id, int groupId) {
        auto* box = new QGroupBox(text(id));
        box->setObjectName(ControlName(groupId));
        return box;
    };

    userName_ = AddEdit(kEditUserName);
    port_ = AddEdit(kEditPort);
    sendPort_ = AddEdit(kEditSendPort);
    bufferSize_ = AddEdit(kEditBufferSize);
    sampling_ = AddEdit(kEditSampling);
    password_ = AddEdit(kEditPassword);
    password_->setEchoMode(QLineEdit::Password);
    drivingTime_ = AddEdit(kEditDrivingTime);
    useSendPort_ = new QCheckBox(QStringLiteral("Use UDP through"));
    useSendPort_->setObjectName(ControlName(kCheckUseSendPort));
    // The check box follows the same useFlags_ rule as the edits, though it is hidden below.
    useSendPort_->setEnabled(GameControlEnabled(kCheckUseSendPort, useFlags_));

    QGroupBox* user = group(LangId::DLG_SOFT_IN_USER_SET, 1159);
    auto* userGrid = new QGridLayout(user);
    userGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_USER_NAME), 1160), 0, 0);
    userGrid->addWidget(userName_, 0, 1);

    QGroupBox* udp = group(LangId::DLG_SOFT_IN_UDP_IP_SET, 1161);
    auto* udpGrid = new QGridLayout(udp);
    udpGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_PORT_NAM), 1162), 0, 0);
    udpGrid->addWidget(port_, 0, 1);
    // This label takes a fixed string rather than a language text, unlike the labels around it.
    QLabel* sendLabel = Label(QStringLiteral("送信先 ポート番号："), 1169);
    udpGrid->addWidget(useSendPort_, 1, 0, 1, 2);
    udpGrid->addWidget(sendLabel, 2, 0);
    udpGrid->addWidget(sendPort_, 2, 1);
    udpGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_DATA_BUFF_SIZE), 1168), 3, 0);
    udpGrid->addWidget(bufferSize_, 3, 1);
    // The send port is kept as stored but not offered: its box and edit stay hidden.
    useSendPort_->hide();
    sendLabel->hide();
    sendPort_->hide();

    QGroupBox* sampling = group(LangId::DLG_SOFT_IN_SAMPLING_SET, 1163);
    auto* samplingGrid = new QGridLayout(sampling);
    samplingGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_SAMPLING_INTERVAL), 1164), 0, 0);
    samplingGrid->addWidget(sampling_, 0, 1);
    samplingGrid->addWidget(Label(QStringLiteral("ms"), 0), 0, 2);

    QGroupBox* management = group(LangId::DLG_SOFT_IN_MANAGEMENT_SET, 1165);
    auto* managementGrid = new QGridLayout(management);
    managementGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_MANAGEMENT_PW), 1167), 0, 0);
    managementGrid->addWidget(password_, 0, 1, 1, 2);
    managementGrid->addWidget(Label(text(LangId::DLG_SOFT_IN_DRIVING_TIME), 1166), 1, 0);
    managementGrid->addWidget(drivingTime_, 1, 1);
    managementGrid->addWidget(Label(QStringLiteral("second"), 0), 1, 2);

    reset_ = new QPushButton(text(LangId::DLG_COMMON_MSG_INIT));
    reset_->setObjectName(ControlName(1033));
    auto* ok = new QPushButton(text(LangId::DLG_COMMON_MSG_OK));
    ok->setObjectName(ControlName(1));
    auto* cancel = new QPushButton(text(LangId::DLG_COMMON_MSG_CANCEL));
    cancel->setObjectName(ControlName(2));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    carNaming_ = new QLabel;
    carNaming_->setObjectName(QStringLiteral("carNamingNote"));
    carNaming_->setWordWrap(true);
    carNaming_->hide();

    auto* top = new QVBoxLayout(this);
    for (QGroupBox* box : {user, udp, sampling, management})
        top->addWidget(box);
    top->addWidget(carNaming_);
    top->addLayout(buttons);

    connect(reset_, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // Without defaults there is nothing to reset to, so the button is hidden; ResetToDefaults
    // checks for null as well.
    if (defaults_ == nullptr)
        reset_->hide();
    GameSettingTexts texts;
    // Starts from an empty GameSettingTexts and passes false; ResetToDefaults passes the texts
    // already shown and true instead.
    LoadGameTexts(target_, useFlags_, false, texts);
    ShowTexts(texts);
}

// An empty note hides the label so the layout keeps no gap for it; any other text shows it,
// wrapped.
void CGameSettingDlg::SetCarNaming(CarNaming naming) {
    const std::u16string note = CarNamingNote(naming);
    carNaming_->setText(ToQt(note));
    carNaming_->setVisible(!note.empty());
}

GameSettingTexts CGameSettingDlg::ReadTexts() const {
    GameSettingTexts t;
    t.userName = FromQt(userName_->text());
    t.port = FromQt(port_->text());
    t.useSendPort = useSendPort_->isChecked();
    t.sendPort = FromQt(sendPort_->text());
    t.bufferSize = FromQt(bufferSize_->text());
    t.sampling = FromQt(sampling_->text());
    t.password = FromQt(password_->text());
    t.drivingTime = FromQt(drivingTime_->text());
    return t;
}

void CGameSettingDlg::ShowTexts(const GameSettingTexts& t) {
    userName_->setText(ToQt(t.userName));
    port_->setText(ToQt(t.port));
    useSendPort_->setChecked(t.useSendPort);
    sendPort_->setText(ToQt(t.sendPort));
    bufferSize_->setText(ToQt(t.bufferSize));
    sampling_->setText(ToQt(t.sampling));
    password_->setText(ToQt(t.password));
    drivingTime_->setText(ToQt(t.drivingTime));
}

void CGameSettingDlg::ResetToDefaults() {
    if (defaults_ == nullptr)
        return;
    // Starts from what is on screen rather than from target_, which is not touched before OK.
    GameSettingTexts texts = ReadTexts();
    LoadGameTexts(*defaults_, useFlags_, true, texts);
    ShowTexts(texts);
}

void CGameSettingDlg::accept() {
    // r.ok decides whether the dialog closes; when it does not, r.controlId names the control to
    // focus.
    const FieldCheck r = ApplyGameTexts(ReadTexts(), useFlags_, check_, target_);
    if (!r.ok) {
        // A bad password gets its own error text and caption; any other failure shows r.message as
        // a warning under the window title.
        if (r.passwordInvalid) {
            messages_(this, ToQt(LangText(lang_, LangId::DLG_SOFT_MSG_MANAGEMENT_PW_INVALID)),
                      ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_ERR)), MessageKind::Error);
        } else {
            messages_(this, ToQt(r.message), windowTitle(), MessageKind::Warning);
        }
        // findChild looks the edit up by the same ControlName that AddEdit set, so a controlId
        // with no matching QLineEdit only skips the focus.
        if (auto* edit = findChild<QLineEdit*>(ControlName(r.controlId))) {
            edit->setFocus();
            edit->selectAll();
        }
        // Returning without QDialog::accept keeps the dialog open with the user's text as typed.
        return;
    }
    QDialog::accept();
}

}  // namespace dialogs
