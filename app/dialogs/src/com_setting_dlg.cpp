/*
 * Edits a ComSetting: which transport reaches the controller, and the values for each one. The
 * constructor builds four radio buttons, each heading a group of controls, loads the stored record
 * into them through LoadComForm, and only then connects every radio button and check box to
 * ApplyEnabling. ReadForm turns the controls back into a ComForm that both ApplyEnabling and
 * accept pass to EnablingFor with the driver flags, so what is enabled and what OK checks come
 * from the same reading. accept writes target_ only through ApplyComForm after CheckComForm allows
 * it; the two search buttons open the board and adapter dialogs and copy their results into the
 * edits.
 */
#include "com_setting_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

#include "adapter_search_dlg.h"
#include "core/engine_api.h"
#include "dialog_texts.h"
#include "ip_search_dlg.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {
namespace {

using settings::LangId;

// Names a widget by its control id through ControlName and returns it with its own type, so
// creating and naming fit in one expression.
template <class W>
W* Named(W* widget, int id) {
    widget->setObjectName(ControlName(id));
    return widget;
}

/// One row of controls; `stretch` takes the spare width, else it goes to the row's end.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, QWidget* stretch) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w, w == stretch ? 1 : 0);
    // With no stretch widget a trailing stretch keeps every widget at its natural width.
    if (stretch == nullptr)
        row->addStretch(1);
    return row;
}

}  // namespace

CComSettingDlg::CComSettingDlg(const settings::CIniFileLang* lang, ComSetting& target,
                               core::ProgramEngineApi* engine, QWidget* parent)
    : QDialog(parent),
      lang_(lang),
      target_(target),
      engine_(engine),
      messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg137"));
    setWindowTitle(ToQt(std::u16string(kProgramTitle) + u" Com Setting"));
    auto text = [this](LangId id) { return ToQt(LangText(lang_, id)); };
    // The driver flags are read once here; a library loaded while the dialog is open does not
    // change what ApplyEnabling allows.
    ecatDriver_ = engine_ != nullptr && engine_->IsLoadLibECat() != 0;
    mnetDriver_ = engine_ != nullptr && engine_->IsLoadLibMNet() != 0;

    // Radio buttons sit directly on the dialog, so they exclude each other; each transport's
    // controls follow in a frame of their own.
    serial_ = Named(new QRadioButton(text(LangId::DLG_COM_IN_SERIAL_SEL)), 1230);
    tcp_ = Named(new QRadioButton(text(LangId::DLG_COM_IN_TCP_SEL)), 1231);
    ecat_ = Named(new QRadioButton(text(LangId::DLG_COM_IN_ECAT_SEL)), 1232);
    mnet_ = Named(new QRadioButton(text(LangId::DLG_COM_IN_MNET_SEL)), 1233);

    serialGroup_ = Named(new QGroupBox(text(LangId::DLG_COM_IN_GROUP_ECAT)), 1241);
    portLabel_ = Named(new QLabel(text(LangId::DLG_COM_IN_COMPORT_NUM)), 1197);
    port_ = Named(new QComboBox, 1037);
    // Editable so a port can be typed, but NoInsert keeps typed text out of the item list;
    // SelectedPortItem maps the text back to an item.
    port_->setEditable(true);
    port_->setInsertPolicy(QComboBox::NoInsert);
    const std::vector<std::u16string> items = ComPortItemTexts(lang_);
    for (size_t i = 0; i < items.size(); ++i)
        port_->addItem(ToQt(items[i]), static_cast<int>(i));
    port_->setMinimumContentsLength(18);
    auto* serialGrid = new QGridLayout(serialGroup_);
    serialGrid->addWidget(portLabel_, 0, 0);
    serialGrid->addWidget(port_, 0, 1);
    serialGrid->setColumnStretch(1, 1);

    // The automatic-search box stays outside the server frame: it is what enables that frame.
    tcpAuto_ = Named(new QCheckBox(text(LangId::DLG_COM_IN_AUTO_SEARCH_TCP)), 1242);
    serverGroup_ = Named(new QGroupBox(text(LangId::DLG_COM_IN_SERVER)), 1236);
    address_ = Named(new QLineEdit, 1247);
    address_->setPlaceholderText(QStringLiteral("192.168.0.10"));
    tcpPort_ = Named(new QLineEdit, 1234);
    ipSearch_ = Named(new QPushButton(text(LangId::DLG_COMMON_MSG_SEARCH)), 1238);
    auto* serverGrid = new QGridLayout(serverGroup_);
    serverGrid->addWidget(Named(new QLabel(text(LangId::DLG_COM_IN_IP_ADDRESS)), 1198), 0, 0);
    serverGrid->addWidget(address_, 0, 1);
    serverGrid->addWidget(ipSearch_, 0, 2);
    serverGrid->addWidget(Named(new QLabel(text(LangId::DLG_COM_IN_IP_PORT_NUM)), 1199), 1, 0);
    serverGrid->addWidget(tcpPort_, 1, 1);
    serverGrid->setColumnStretch(1, 1);

    // One text serves both notices; ApplyEnabling decides when each is visible.
    const QString notUsable = text(LangId::DLG_COMMON_MSG_CAN_NOT_BE_USE);
    ecatNotice_ = Named(new QLabel(notUsable), 1246);
    ecatGroup_ = Named(new QGroupBox(text(LangId::DLG_COM_IN_GROUP_ECAT)), 1237);
    ecatAuto_ = Named(new QCheckBox(text(LangId::DLG_COM_IN_ATUO_SEARCH_ECAT)), 1245);
    deviceLabel_ = Named(new QLabel(text(LangId::DLG_COM_IN_DEVICE_NAME)), 1200);
    device_ = Named(new QLineEdit, 1235);
    adapterSearch_ = Named(new QPushButton(text(LangId::DLG_COMMON_MSG_SEARCH)), 1239);
    ecatCheckSlave_ = Named(new QCheckBox(text(LangId::DLG_COM_IN_CHK_SLAVE_CNT)), 1243);
    ecatSlaves_ = Named(new QLineEdit, 1240);
    ecatSafe_ = Named(new QCheckBox(text(LangId::DLG_COM_IN_SAFE_MODE)), 1244);
    // Rows of their own, so the device name gets the width an adapter name needs.
    auto* ecatRows = new QVBoxLayout(ecatGroup_);
    ecatRows->addWidget(ecatAuto_);
    ecatRows->addLayout(Row({deviceLabel_, device_, adapterSearch_}, device_));
    ecatRows->addLayout(Row({ecatCheckSlave_, ecatSlaves_}, nullptr));
    ecatRows->addWidget(ecatSafe_);

    mnetNotice_ = Named(new QLabel(notUsable), 1252);
    mnetGroup_ = Named(new QGroupBox(text(LangId::DLG_COM_IN_GROUP_MNET)), 1248);
    lineLabel_ = Named(new QLabel(text(LangId::DLG_COM_IN_LINE_NO)), 1201);
    line_ = Named(new QLineEdit, 1251);
    mnetCheckSlave_ = Named(new QCheckBox(text(LangId::DLG_COM_IN_CHK_SLAVE_CNT)), 1249);
    mnetSlaves_ = Named(new QLineEdit, 1250);
    auto* mnetRows = new QVBoxLayout(mnetGroup_);
    mnetRows->addLayout(Row({lineLabel_, line_}, nullptr));
    mnetRows->addLayout(Row({mnetCheckSlave_, mnetSlaves_}, nullptr));
    // Small numbers need no more room than this.
    for (QLineEdit* number : {tcpPort_, ecatSlaves_, line_, mnetSlaves_})
        number->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);

    for (QLabel* notice : {ecatNotice_, mnetNotice_}) {
        QPalette palette = notice->palette();
        palette.setColor(QPalette::WindowText, Qt::darkRed);
        notice->setPalette(palette);
    }

    // A transport's radio button with an optional widget beside it, pushed to the left by a
    // trailing stretch.
    auto heading = [](QRadioButton* radio, QWidget* beside) {
        auto* row = new QHBoxLayout;
        row->addWidget(radio);
        if (beside != nullptr)
            row->addWidget(beside);
        row->addStretch(1);
        return row;
    };
    auto* left = new QVBoxLayout;
    left->addLayout(heading(serial_, nullptr));
    left->addWidget(serialGroup_);
    left->addSpacing(8);
    left->addLayout(heading(tcp_, tcpAuto_));
    left->addWidget(serverGroup_);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(heading(ecat_, ecatNotice_));
    right->addWidget(ecatGroup_);
    right->addSpacing(8);
    right->addLayout(heading(mnet_, mnetNotice_));
    right->addWidget(mnetGroup_);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    // Equal stretch factors split the spare width evenly between the two columns.
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);

    auto* ok = Named(new QPushButton(text(LangId::DLG_COMMON_MSG_OK)), 1);
    auto* cancel = Named(new QPushButton(text(LangId::DLG_COMMON_MSG_CANCEL)), 2);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(buttons);

    // The stored record, in the opening order: check boxes, port item, transport, values.
    const ComForm form = LoadComForm(target_);
    tcpAuto_->setChecked(form.tcpAutoSearch);
    ecatAuto_->setChecked(form.ecatAutoSearch);
    ecatCheckSlave_->setChecked(form.ecatCheckSlave);
    ecatSafe_->setChecked(form.ecatSafeMode);
    mnetCheckSlave_->setChecked(form.mnetCheckSlave);
    // A portItem of -1 leaves no item current.
    port_->setCurrentIndex(form.portItem);
    switch (form.transport) {
        case ComTransport::Serial:
            serial_->setChecked(true);
            break;
        case ComTransport::Tcp:
            tcp_->setChecked(true);
            break;
        case ComTransport::EtherCat:
            ecat_->setChecked(true);
            break;
        case ComTransport::Motionnet:
            mnet_->setChecked(true);
            break;
    }
    // FormatIpv4 shows the stored address in dotted form; ReadForm parses the text back with
    // ParseIpv4.
    address_->setText(ToQt(FormatIpv4(form.tcpIp)));
    tcpPort_->setText(ToQt(form.tcpPort));
    ecatSlaves_->setText(ToQt(form.ecatSlaveCount));
    device_->setText(ToQt(form.ecatDeviceName));
    line_->setText(ToQt(form.mnetLineNo));
    mnetSlaves_->setText(ToQt(form.mnetSlaveCount));
    // Called by hand because the signals are connected only below, so filling the controls above
    // runs no ApplyEnabling on a half-filled form.
    ApplyEnabling();

    // Each toggle recomputes all enabling from the whole form, since one change can affect another
    // group; the TCP search box, for example, decides the server frame.
    for (QRadioButton* radio : {serial_, tcp_, ecat_, mnet_})
        connect(radio, &QRadioButton::toggled, this, [this] { ApplyEnabling(); });
    for (QCheckBox* box : {tcpAuto_, ecatAuto_, ecatCheckSlave_, mnetCheckSlave_})
        connect(box, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(ipSearch_, &QPushButton::clicked, this, [this] { SearchBoard(); });
    connect(adapterSearch_, &QPushButton::clicked, this, [this] { SearchAdapter(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

int CComSettingDlg::SelectedPortItem() const {
    // Typed text selects the item it spells; anything else selects none.
    const QString typed = port_->currentText();
    // The current index is used only while its text still matches what is shown, as typed text can
    // differ from the current item's text.
    const int index = port_->currentIndex();
    if (index >= 0 && port_->itemText(index) == typed)
        return port_->itemData(index).toInt();
    // Otherwise an exact match anywhere in the list is taken; no match gives -1.
    const int found = port_->findText(typed, Qt::MatchExactly);
    return found >= 0 ? port_->itemData(found).toInt() : -1;
}

ComForm CComSettingDlg::ReadForm() const {
    ComForm form;
    // Serial is never tested: when none of the other three is checked, transport keeps ComForm's
    // default value.
    if (tcp_->isChecked())
        form.transport = ComTransport::Tcp;
    else if (ecat_->isChecked())
        form.transport = ComTransport::EtherCat;
    else if (mnet_->isChecked())
        form.transport = ComTransport::Motionnet;
    form.portItem = SelectedPortItem();
    form.tcpAutoSearch = tcpAuto_->isChecked();
    form.ecatAutoSearch = ecatAuto_->isChecked();
    form.ecatCheckSlave = ecatCheckSlave_->isChecked();
    form.ecatSafeMode = ecatSafe_->isChecked();
    form.mnetCheckSlave = mnetCheckSlave_->isChecked();
    // Text that does not parse keeps target_'s stored TCP_IP, so the form always holds an address;
    // accept refuses such text itself before checking the rest.
    form.tcpIp = ParseIpv4(FromQt(address_->text())).value_or(target_.TCP_IP);
    form.tcpPort = FromQt(tcpPort_->text());
    form.ecatSlaveCount = FromQt(ecatSlaves_->text());
    form.ecatDeviceName = FromQt(device_->text());
    form.mnetLineNo = FromQt(line_->text());
    form.mnetSlaveCount = FromQt(mnetSlaves_->text());
    return form;
}

void CComSettingDlg::ApplyEnabling() {
    // Every call rereads all controls, so enabling never depends on which control changed.
    const ComEnabling on = EnablingFor(ReadForm(), ecatDriver_, mnetDriver_);
    serialGroup_->setEnabled(on.comPort);
    portLabel_->setEnabled(on.comPort);
    port_->setEnabled(on.comPort);

    tcpAuto_->setEnabled(on.tcpAutoSearch);
    serverGroup_->setEnabled(on.tcpManual);

    ecat_->setEnabled(on.ecatRadio);
    ecatNotice_->setVisible(on.ecatNotice);
    // The group and its check boxes are set apart from the device and slave-count controls inside,
    // which get flags of their own below; a child enabled inside a disabled group still stays
    // disabled in Qt.
    ecatGroup_->setEnabled(on.ecatChecks);
    for (QWidget* w : std::initializer_list<QWidget*>{ecatAuto_, ecatCheckSlave_, ecatSafe_})
        w->setEnabled(on.ecatChecks);
    for (QWidget* w : std::initializer_list<QWidget*>{deviceLabel_, device_, adapterSearch_})
        w->setEnabled(on.ecatDevice);
    ecatSlaves_->setEnabled(on.ecatSlaveCount);

    mnet_->setEnabled(on.mnetRadio);
    mnetNotice_->setVisible(on.mnetNotice);
    mnetGroup_->setEnabled(on.mnetLine);
    for (QWidget* w : std::initializer_list<QWidget*>{lineLabel_, line_, mnetCheckSlave_})
        w->setEnabled(on.mnetLine);
    mnetSlaves_->setEnabled(on.mnetSlaveCount);
}

void CComSettingDlg::Refuse(const QString& text, QWidget* focus) {
    // Shows the warning first, then moves focus; a line edit also gets its text selected so the
    // user can retype it at once.
    messages_(this, text, windowTitle(), MessageKind::Warning);
    if (focus != nullptr) {
        focus->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            edit->selectAll();
    }
}

void CComSettingDlg::accept() {
    const ComForm form = ReadForm();
    const ComEnabling on = EnablingFor(form, ecatDriver_, mnetDriver_);
    // An address that is not four numbers would otherwise be dropped without a word.
    if (on.tcpManual && !ParseIpv4(FromQt(address_->text()))) {
        Refuse(QStringLiteral("Please enter the IP address as four numbers from 0 to 255 "
                              "separated by dots."),
               address_);
        return;
    }
    // CheckComForm decides the outcome: Ignore keeps the dialog open with no message, Refuse shows
    // check.message, and Write falls through to storing.
    const ComOkCheck check = CheckComForm(form, on, target_);
    switch (check.action) {
        case ComOkAction::Ignore:
            return;
        case ComOkAction::Refuse: {
            // Focus the first enabled edit that does not fit, as OK checks them in this order.
            struct Edit {
                bool enabled;
                QLineEdit* edit;
                int min;
                int max;
            };
            const Edit edits[] = {
                {on.tcpManual, tcpPort_, kTcpPortMin, kTcpPortMax},
                {on.ecatSlaveCount, ecatSlaves_, kSlaveCountMin, kSlaveCountMax},
                {on.mnetLine, line_, kLineNoMin, kLineNoMax},
                {on.mnetSlaveCount, mnetSlaves_, kSlaveCountMin, kSlaveCountMax},
            };
            // Focus falls back to the device edit when every enabled number edit parses within its
            // range.
            QWidget* focus = device_;
            for (const Edit& e : edits) {
                // Disabled edits are skipped, so a bad value in a transport not in use never takes
                // focus.
                if (e.enabled && !ParseRangedInt(FromQt(e.edit->text()), e.min, e.max)) {
                    focus = e.edit;
                    break;
                }
            }
            Refuse(ToQt(check.message), focus);
            return;
        }
        case ComOkAction::Write:
            break;
    }
    // target_ changes only here, after every check passed; ApplyComForm gets the form together
    // with check.numbers.
    ApplyComForm(form, check.numbers, target_);
    QDialog::accept();
}

void CComSettingDlg::SearchBoard() {
    // The board search uses the stored UDP port from target_, not anything typed in this dialog.
    CDlgIPSearch search(lang_, engine_, target_.UDP_PORT, this);
    if (search.exec() != QDialog::Accepted)
        return;
    // Both address and port are replaced by the found board's; target_ stays untouched until OK.
    address_->setText(ToQt(FormatIpv4(search.Result().address)));
    tcpPort_->setText(QString::number(search.Result().tcpPort));
}

void CComSettingDlg::SearchAdapter() {
    CDlgAdapterSearch search(lang_, engine_, this);
    // Cancel leaves the device edit as it was.
    if (search.exec() == QDialog::Accepted)
        device_->setText(ToQt(search.Result()));
}

}  // namespace dialogs
