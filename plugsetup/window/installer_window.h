/// @file installer_window.h
/// @brief The installer's main window: the game list with its in-cell actions, the colour
/// legend, "Install and Update (ALL)", the Plugins-folder button and EXIT. What it shows and
/// does comes from plugsetup::Installer; this class only draws and forwards clicks.
#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

#include "plugsetup/installer.h"
#include "settings/ini_file_lang.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace plugsetup {

/// Columns of the game list.
enum Column : int {
    kColAction,
    kColTitle,
    kColUninstall,
    kColSourceStamp,
    kColInstalledStamp,
    kColInstallPath,
    kColBrowse,
    kColFind,
    kColumnCount,
};

/// The outside world the window reaches: message boxes, the folder picker, the file browser
/// and the search window. The defaults use the desktop; tests put in their own.
struct WindowServices {
    /// Shows a message box (error or information icon).
    std::function<void(QWidget* parent, bool error, const QString& caption, const QString& text)>
        message;
    /// Asks for a folder, starting at `start`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& start)> pickFolder;
    /// Opens a folder in the desktop's file browser.
    std::function<void(const QString& folder)> openFolder;
    /// Lets the user pick one of `found` (the search window); nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(
        QWidget* parent, const std::vector<std::filesystem::path>& found)>
        chooseFound;
};

/// The desktop's message boxes, QFileDialog, QDesktopServices and the search window.
WindowServices DesktopServices(const settings::CIniFileLang& language);

class InstallerWindow final : public QWidget {
  public:
    /// `settingsFile` receives the install paths when the window closes.
    InstallerWindow(Installer& installer, const settings::CIniFileLang& language,
                    std::filesystem::path settingsFile, WindowServices services, QString version);

    /// Fills the list from the installer's current scans.
    void Refresh();

    /// The same as the EXIT button: saves the install paths and closes.
    void Exit() { close(); }

    /// Called once after the window closed and saved.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    /// Restores the window and brings it to the front (a second start asked for it).
    void BringToFront();

    QTableWidget* list() const { return list_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillRow(int id);
    void FitColumns();
    void CellClicked(int id, int column);
    void InstallAll();
    void ShowAbout();
    void Fail(const std::u16string& text);
    QString Text(settings::LangId id) const;

    Installer& installer_;
    const settings::CIniFileLang& language_;
    std::filesystem::path settingsFile_;
    WindowServices services_;
    QString version_;
    QTableWidget* list_ = nullptr;
    std::function<void()> onClosed_;
    bool saved_ = false;
};

/// Qt's form of a 0xBBGGRR colour.
QColor ColourOf(uint32_t bbggrr);

}  // namespace plugsetup
