/*
 * A Qt dialog sits over gtlink::Driver. The constructor builds the controls and the driver, and
 * hands the driver callbacks that carry status texts from its threads into the two labels as
 * queued calls. Start starts the driver, fills the controls from gtlink.ini and may press Connect.
 * Connect and stop clicks change the driver's state and relabel their buttons, and connected_
 * follows the Connect button. Every way of closing (button, Escape, a signal through close)
 * reaches Shutdown through closeEvent. Shutdown runs once: it finalizes the driver, then saves the
 * address and the check box, and the destructor calls it too.
 */
#include "gt_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "gt_log.h"
#include "gt_settings.h"

namespace gtwin {

GtWindow::GtWindow(gtlink::DriverOptions options, gtlink::MotionApi motion,
                   std::filesystem::path settingsFile)
    : settingsFile_(std::move(settingsFile)) {
    setObjectName("GT_gtlink_Class");
    setWindowTitle(kCaption);

    auto* addressCaption = new QLabel(kAddressCaption, this);
    address_ = new QLineEdit(this);
    address_->setObjectName("ipaddr");
    address_->setMaxLength(15);
    // Only what can become a dotted IPv4 address can be typed.
    const QString part = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
    // The pattern allows up to three parts each followed by a dot, then an optional last part, so
    // empty text and half-typed text such as "10.0." stay valid while typing. Each part is 0 to
    // 255 with no leading zero, so "01" and "256" are refused as keys are pressed.
    address_->setValidator(new QRegularExpressionValidator(
        QRegularExpression("^(" + part + "\\.){0,3}" + part + "?$"), address_));
    address_->setPlaceholderText("192.168.1.20");
    addressCaption->setBuddy(address_);

    connect_ = new QPushButton(kConnect, this);
    connect_->setObjectName("connect");
    // As the default button, Connect is what Enter in the address field presses.
    connect_->setDefault(true);
    auto* statusCaption = new QLabel(kStatusCaption, this);
    status_ = new QLabel(gtlink::status::kIdle, this);
    status_->setObjectName("status");
    status_->setMinimumWidth(220);
    auto* rigCaption = new QLabel(kRigCaption, this);
    rigStatus_ = new QLabel(this);
    rigStatus_->setObjectName("rig_status");
    rigStatus_->setWordWrap(true);
    rigStatus_->setMinimumWidth(320);
    // Never the default button: Enter in the address field connects, it does not stop or
    // resume the rig.
    stop_ = new QPushButton(kStop, this);
    stop_->setObjectName("emergency_stop");
    stop_->setAutoDefault(false);
    stop_->setMinimumHeight(40);
    // driver_ is still null at this point; ShowStopButton treats that as not stopped and shows the
    // red stop label.
    ShowStopButton();
    autoConnect_ = new QCheckBox(kAutoConnect, this);
    autoConnect_->setObjectName("connect_startup");

    auto* grid = new QGridLayout(this);
    grid->addWidget(addressCaption, 0, 0, 1, 2);
    grid->addWidget(address_, 1, 0);
    grid->addWidget(connect_, 1, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(statusCaption);
    statusRow->addWidget(status_, 1);
    grid->addLayout(statusRow, 2, 0, 1, 2);
    auto* rigRow = new QHBoxLayout;
    rigRow->addWidget(rigCaption, 0, Qt::AlignTop);
    rigRow->addWidget(rigStatus_, 1);
    grid->addLayout(rigRow, 3, 0, 1, 2);
    grid->addWidget(stop_, 4, 0, 1, 2);
    grid->addWidget(autoConnect_, 5, 0, 1, 2);
    // The fixed size constraint keeps the dialog at its contents' size.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(connect_, &QPushButton::clicked, this, [this] { OnConnectClicked(); });
    QObject::connect(stop_, &QPushButton::clicked, this, [this] { OnStopClicked(); });

    // Status texts come from the communication thread; they reach the label as queued calls on
    // this window's thread. Calls still queued when the window is gone are dropped by Qt.
    QPointer<GtWindow> self(this);
    // Each text is turned into a QString before queuing, so the queued lambda holds its own copy.
    // The QPointer check skips queuing once the window is gone.
    driver_ = std::make_unique<gtlink::Driver>(options, motion, [self](const std::string& text) {
        const QString q = QString::fromStdString(text);
        if (self)
            QMetaObject::invokeMethod(
                self, [self, q] { self->ShowStatus(q); }, Qt::QueuedConnection);
    });
    // Rig texts take the same queued path to rigStatus_.
    driver_->SetRigStatusCallback([self](const std::string& text) {
        const QString q = QString::fromStdString(text);
        if (self)
            QMetaObject::invokeMethod(
                self, [self, q] { self->ShowRigStatus(q); }, Qt::QueuedConnection);
    });
}

GtWindow::~GtWindow() {
    Shutdown();
}

void GtWindow::Start() {
    // The driver is started before the settings are applied, because applying them may press
    // Connect.
    driver_->Start();
    const gtlink::DriverSettings s = gtlink::LoadDriverSettings(settingsFile_);
    // LoadDriverSettings hands back an empty address when the stored one is not a valid address.
    // The start-up Connect then fails, and the field is left focused.
    address_->setText(QString::fromStdString(s.address));
    autoConnect_->setChecked(s.connectAtStart);
    if (s.connectAtStart)
        OnConnectClicked();
}

void GtWindow::BringToFront() {
    showNormal();
    raise();
    activateWindow();
    gtlink::Log("brought to the front\n");
}

void GtWindow::OnConnectClicked() {
    if (!connected_) {
        // Only the first kMaxAddressInput characters are passed. If the driver refuses, the field
        // is selected so it can be retyped, and connected_ stays false.
        const std::string text = address_->text().left(kMaxAddressInput).toStdString();
        if (!driver_->Connect(text)) {
            address_->setFocus();
            address_->selectAll();
            return;
        }
        connected_ = true;
        connect_->setText(kDisconnect);
    } else {
        // Disconnect reports nothing back, so the button always flips back to Connect.
        driver_->Disconnect();
        connected_ = false;
        connect_->setText(kConnect);
    }
}

void GtWindow::OnStopClicked() {
    // The driver's state decides which way the button acts, and the label is then redrawn from
    // that state.
    if (driver_->stopped()) {
        driver_->Resume();
    } else {
        driver_->EmergencyStop();
    }
    ShowStopButton();
}

void GtWindow::ShowStopButton() {
    // driver_ is null only while the constructor runs. The red stop label is shown then.
    const bool stopped = driver_ != nullptr && driver_->stopped();
    stop_->setText(stopped ? kResume : kStop);
    stop_->setStyleSheet(stopped ? "QPushButton { background: #2e7d32; color: white; "
                                   "font-weight: bold; }"
                                 : "QPushButton { background: #c62828; color: white; "
                                   "font-weight: bold; }");
}

void GtWindow::ShowStatus(const QString& text) {
    status_->setText(text);
}

void GtWindow::ShowRigStatus(const QString& text) {
    rigStatus_->setText(text);
}

void GtWindow::Shutdown() {
    // closeEvent and the destructor both call Shutdown. Without this guard, closing and then
    // destroying the window would finalize the driver and save twice.
    if (shutDown_)
        return;
    shutDown_ = true;
    // The threads stop before the motion library closes, so no record goes into a closed
    // library; the library's close centres every actuator the records drive.
    driver_->Finalize();
    gtlink::DriverSettings s;
    // The saved text is cut to kMaxAddressText characters.
    s.address = address_->text().left(static_cast<int>(gtlink::kMaxAddressText)).toStdString();
    s.connectAtStart = autoConnect_->isChecked();
    // A failed save is only logged, and closing goes on.
    if (!gtlink::SaveDriverSettings(settingsFile_, s))
        gtlink::Log("cannot save %s\n", settingsFile_.c_str());
}

void GtWindow::closeEvent(QCloseEvent* event) {
    // Shutdown runs before onClosed_. If onClosed_ quits the application, the settings are already
    // saved and the driver finalized.
    Shutdown();
    event->accept();
    if (onClosed_)
        onClosed_();
}

void GtWindow::reject() {
    // QDialog::reject would only hide the dialog. Routing it to close sends Escape through
    // closeEvent and Shutdown.
    close();
}

}  // namespace gtwin
