/// @file gt_window.h
/// @brief The driver's window: the console's address, Connect/Disconnect, the console's status
/// line, the rig line (the controller link and what the seat does, with the reason), the
/// emergency stop and the start-up check box, over a Driver that runs the connection and
/// motion threads.
#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

#include "gt_driver.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gtwin {

/// Texts of the window.
inline constexpr char kCaption[] = "GT/Simulator Driver";
inline constexpr char kAddressCaption[] = "PlayStation IP Address";
inline constexpr char kConnect[] = "Connect";
inline constexpr char kDisconnect[] = "Disconnect";
inline constexpr char kStatusCaption[] = "Console:";
inline constexpr char kRigCaption[] = "Rig:";
inline constexpr char kStop[] = "EMERGENCY STOP";
inline constexpr char kResume[] = "RESUME";
inline constexpr char kAutoConnect[] = "Connect automatically at start up";
/// Characters of the address field that are read when connecting.
inline constexpr int kMaxAddressInput = 199;

class GtWindow final : public QDialog {
  public:
    /// `settingsFile` is the driver's `gtlink.ini`.
    GtWindow(gtlink::DriverOptions options, gtlink::MotionApi motion,
             std::filesystem::path settingsFile);
    ~GtWindow() override;

    /// Starts the driver, then fills the controls from the settings file and, when asked
    /// there, presses Connect.
    void Start();

    /// Brings the window to the front (a second start asked for it).
    void BringToFront();

    /// Runs once the window has closed, after the settings were saved and the rig centred.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    const gtlink::Driver& driver() const { return *driver_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape closes the window the same way

  private:
    void OnConnectClicked();
    void OnStopClicked();
    void ShowStatus(const QString& text);
    void ShowRigStatus(const QString& text);
    void ShowStopButton();
    void Shutdown();

    std::filesystem::path settingsFile_;
    std::unique_ptr<gtlink::Driver> driver_;
    std::function<void()> onClosed_;
    QLineEdit* address_ = nullptr;
    QPushButton* connect_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* rigStatus_ = nullptr;
    QPushButton* stop_ = nullptr;
    QCheckBox* autoConnect_ = nullptr;
    bool connected_ = false;  // the button reads "Disconnect"
    bool shutDown_ = false;
};

}  // namespace gtwin
