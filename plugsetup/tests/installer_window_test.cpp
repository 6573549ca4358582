// The installer's windows on the offscreen platform over a fake home folder with Steam: row
// texts and colours, the install, uninstall, folder and search clicks, and saving at exit.
#include "installer_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

#include "fake_steam.h"
#include "platform/paths.h"
#include "plugsetup/steam_libraries.h"
#include "search_window.h"

namespace plugsetup {
namespace {

using plugsetup_test::FakeSteam;
namespace fs = std::filesystem;

// Gives the whole test program one QApplication, created before the first test and destroyed after
// the last, because widgets cannot be built without one. The argument count and array are static
// because QApplication keeps referring to them for its whole lifetime.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "plugsetup_window_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // The exit test closes the installer window, and later tests still need the application,
        // so closing a last window must not ask it to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// Registering at static initialisation puts the environment in place before any test runs;
// googletest takes ownership of the object and deletes it.
const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Records one call to the window's message service in place of a real message box, so tests can
// check whether it was an error, its caption and its text.
struct Message {
    bool error;
    QString caption;
    QString text;
};

// Each test gets a fresh FakeSteam tree, and SetUp points HOME and XDG_CONFIG_HOME into it,
// overwriting any values already set.
class InstallerWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window finds Steam and its settings folder the way the program does.
        ::setenv("HOME", steam_.home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", steam_.SettingsDir().c_str(), 1);
    }

    // Call only after the test has shipped plug-ins and made folders, because ScanAll reads the
    // disk here once. Saved paths are loaded before the scan, and every outside effect of the
    // window is swapped for a lambda that records it.
    void Open() {
        installer_ = std::make_unique<Installer>(steam_.PluginsDir(),
                                                 SteamLibraryFolders(platform::HomeDir()));
        installer_->LoadInstallPaths(SettingsFile());
        installer_->ScanAll();
        WindowServices services;
        services.message = [this](QWidget*, bool error, const QString& caption,
                                  const QString& text) {
            messages_.push_back({error, caption, text});
        };
        // Returns picked_, which stays empty unless a test sets it; the window treats an empty
        // answer as a cancel and only rescans the row.
        services.pickFolder = [this](QWidget*, const QString& start) {
            pickerStarts_.push_back(start);
            return picked_;
        };
        services.openFolder = [this](const QString& folder) { opened_.push_back(folder); };
        // Keeps the offered list and answers with its last entry; an empty list gives nullopt,
        // which also makes the window rescan the row.
        services.chooseFound = [this](QWidget*, const std::vector<fs::path>& found) {
            offered_ = found;
            return found.empty() ? std::nullopt : std::optional<fs::path>(found.back());
        };
        // The version text is what the About box would show.
        window_ = std::make_unique<InstallerWindow>(*installer_, language_, SettingsFile(),
                                                    services, QStringLiteral("1.2.3"));
        window_->show();
    }

    // Resolves under the fake XDG_CONFIG_HOME, so it is only meaningful after SetUp has run.
    fs::path SettingsFile() const { return platform::UserSettingsDir() / kSettingsFileName; }
    // The action, uninstall, browse and find columns hold buttons as cell widgets rather than
    // items, so their text is read from the button. The cast holds because the window puts nothing
    // else there.
    QString CellText(int row, int column) const {
        if (QWidget* w = window_->list()->cellWidget(row, column))
            return static_cast<QPushButton*>(w)->text();
        return window_->list()->item(row, column)->text();
    }
    // Only for item cells, such as the title, stamp and path columns; button cells have no item.
    QColor CellColour(int row, int column) const {
        return window_->list()->item(row, column)->background().color();
    }
    // Finds a row button by the window's naming scheme: Click("action", 10) looks for "action_10".
    // The name is added to the failure message when no such button exists.
    void Click(const char* name, int id) {
        auto* button = window_->findChild<QPushButton*>(QStringLiteral("%1_%2").arg(name).arg(id));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declaration order matters: window_ is destroyed first, before the installer_ and language_
    // it refers to.
    FakeSteam steam_;
    settings::CIniFileLang language_;
    std::unique_ptr<Installer> installer_;
    std::unique_ptr<InstallerWindow> window_;
    std::vector<Message> messages_;
    std::vector<QString> pickerStarts_;
    std::vector<QString> opened_;
    std::vector<fs::path> offered_;
    // The folder the fake picker returns.
    QString picked_;
};

TEST_F(InstallerWindowTest, RowsShowEachStateWithItsTextsAndColours) {
    steam_.Ship("plugin_rf2.dll");
    steam_.Ship("plugin_rf2_x64.dll");
    steam_.Ship("plugin_krp_x64.dll");
    // plugin_uts2.dll is the only shipped file given an explicit time, and that time is later than
    // the one given to the installed copy below.
    steam_.Ship("plugin_uts2.dll", 1700000000);
    const fs::path rf2 = steam_.FirstLibrary() / "rFactor 2";
    fs::create_directories(rf2 / "Bin32");
    fs::create_directories(rf2 / "Bin64");
    fs::create_directories(steam_.SecondLibrary() / "Kart Racing Pro" / "plugins");
    const fs::path ats = steam_.SecondLibrary() / "American Truck Simulator" / "bin" / "win_x86";
    // The installed copy is given an earlier time than the shipped one, which is what row 11 shows
    // as Update.
    FakeSteam::Write(ats / "plugins" / "plugin_ats.dll", "old", 1600000000);
    Open();

    struct Row {
        int id;
        const char* action;
        QColor title;
    };
    // Row ids are the game ids, because the window uses each game's id as its table row.
    const Row rows[] = {
        {0, "not found", QColor(0xB4, 0xB4, 0xB4)},  // no shipped plug-in
        {2, "Install", QColor(0xFF, 0xCC, 0x99)},    // Bin32\plugins may be made
        {3, "not found", QColor(0xFF, 0x99, 0xFF)},  // Bin64\plugins may not
        {5, "not found", QColor(0xB4, 0xB4, 0xB4)},  // no game folder
        {10, "Install", QColor(0xFF, 0xFF, 0x99)},   // folder there, plug-in not
        {11, "Update", QColor(0xFF, 0x50, 0x50)},    // an older plug-in
    };
    // Streaming r.id names the failing row in the test output.
    for (const Row& r : rows) {
        EXPECT_EQ(CellText(r.id, kColAction), QString::fromLatin1(r.action)) << r.id;
        EXPECT_EQ(CellColour(r.id, kColTitle), r.title) << r.id;
    }
    EXPECT_EQ(CellText(10, kColTitle), QStringLiteral("Kart Racing Pro"));
    EXPECT_EQ(CellText(10, kColInstallPath),
              QString::fromStdString((steam_.SecondLibrary() / "Kart Racing Pro").string()));
    // The path and stamp cells take the row's state colours as well, not only the title.
    EXPECT_EQ(CellColour(5, kColInstallPath), QColor(0xB4, 0xB4, 0xB4));
    EXPECT_EQ(CellColour(3, kColInstallPath), QColor(0xFF, 0x99, 0xFF));
    EXPECT_EQ(CellColour(0, kColSourceStamp), QColor(0xB4, 0xB4, 0xB4));
    EXPECT_EQ(CellColour(11, kColInstalledStamp), QColor(0xFF, 0x50, 0x50));
    // The two stamps come from files with different times, so they must be non-empty and
    // different.
    EXPECT_FALSE(CellText(11, kColSourceStamp).isEmpty());
    EXPECT_NE(CellText(11, kColSourceStamp), CellText(11, kColInstalledStamp));

    // The texts come from the language table.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("ORMIX Control (plugsetup)"));
    // Looked up by object name, so the test does not depend on the layout.
    auto* exit = window_->findChild<QPushButton*>(QStringLiteral("exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("EXIT"));
    EXPECT_EQ(window_->findChild<QPushButton*>(QStringLiteral("pluginDir"))->text(),
              QStringLiteral("Plugin directory"));
    EXPECT_TRUE(window_->findChild<QLabel*>(QStringLiteral("overview"))
                    ->text()
                    .startsWith(QStringLiteral("It may be necessary")));
}

TEST_F(InstallerWindowTest, InstallAndUninstallClicksChangeFilesAndTheRow) {
    steam_.Ship("plugin_krp_x64.dll");
    const fs::path plugins = steam_.SecondLibrary() / "Kart Racing Pro" / "plugins";
    fs::create_directories(plugins);
    Open();
    // The shipped .dll is copied into the game's plugins folder under the .dlo name checked below.
    Click("action", 10);
    EXPECT_TRUE(fs::is_regular_file(plugins / "plugin_krp_x64.dlo"));
    EXPECT_EQ(CellText(10, kColAction), QStringLiteral("OK"));
    EXPECT_EQ(CellColour(10, kColTitle), QColor(0x00, 0xFF, 0x99));
    // After a copy, the installed stamp matches the source stamp, which is what makes the row read
    // OK.
    EXPECT_EQ(CellText(10, kColInstalledStamp), CellText(10, kColSourceStamp));

    Click("uninstall", 10);
    EXPECT_FALSE(fs::exists(plugins / "plugin_krp_x64.dlo"));
    EXPECT_EQ(CellText(10, kColAction), QStringLiteral("Install"));
    EXPECT_TRUE(CellText(10, kColInstalledStamp).isEmpty());
    // Neither a successful install nor an uninstall produces a message.
    EXPECT_TRUE(messages_.empty());

    // A failed copy shows the error box and the row as the rescan finds it.
    fs::create_directory(plugins / "plugin_krp_x64.dlo");
    // A directory now sits where the copy must go, so the install fails.
    Click("action", 10);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].error);
    EXPECT_EQ(messages_[0].caption, QStringLiteral("ERR"));
    // The box shows the installer's own failure text under the language table's error caption.
    EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("CopyFile error:21\n")));
    EXPECT_EQ(CellText(10, kColAction), QStringLiteral("Update"));
}

// Two games can be installed here, so one click should install both and report one confirmation.
TEST_F(InstallerWindowTest, InstallAllConfirmsOnceOrListsWhatFailed) {
    steam_.Ship("plugin_krp_x64.dll");
    steam_.Ship("plugin_uts2_x64.dll");
    fs::create_directories(steam_.SecondLibrary() / "Kart Racing Pro" / "plugins");
    fs::create_directories(steam_.FirstLibrary() / "Euro Truck Simulator 2" / "bin" / "win_x64");
    Open();
    // A single click installs every installable row, so both rows read OK afterwards.
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("installAll")),
                      Qt::LeftButton);
    EXPECT_EQ(CellText(10, kColAction), QStringLiteral("OK"));
    EXPECT_EQ(CellText(9, kColAction), QStringLiteral("OK"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(messages_[0].error);
    EXPECT_EQ(messages_[0].text, QStringLiteral("Installed and updated the plugin"));

    // Euro Truck Simulator 2's 64-bit folder exists, the 32-bit one cannot be made.
    fs::create_directories(steam_.FirstLibrary() / "Euro Truck Simulator 2" / "bin" / "win_x86");
    steam_.Ship("plugin_uts2.dll");
    // A directory takes the name of the file to be copied, so this one game fails while the others
    // succeed.
    fs::create_directories(steam_.FirstLibrary() / "Euro Truck Simulator 2" / "bin" / "win_x86" /
                           "plugins" / "plugin_uts2.dll");
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("installAll")),
                      Qt::LeftButton);
    // The second run adds exactly one message, an error listing the failure under the
    // process-failed heading.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(messages_[1].error);
    EXPECT_TRUE(messages_[1].text.startsWith(QStringLiteral("Failed to install Plugin")));
    EXPECT_TRUE(messages_[1].text.contains(QStringLiteral("Euro Truck Simulator2 (32bit)")));
}

TEST_F(InstallerWindowTest, FolderPickerSearchAndExitKeepTheChosenPaths) {
    steam_.Ship("plugin_rf1.dll");
    const fs::path inFirst = steam_.FirstLibrary() / "rFactor";
    const fs::path inSecond = steam_.SecondLibrary() / "rFactor";
    fs::create_directories(inFirst / "plugins");
    fs::create_directories(inSecond / "plugins");
    const fs::path own = steam_.root() / "Games" / "rFactor Demo";
    fs::create_directories(own / "plugins");
    Open();
    // rFactor exists in both libraries, and the scan takes the first library's copy.
    EXPECT_EQ(CellText(0, kColInstallPath), QString::fromStdString(inFirst.string()));

    // The fake chooser takes the last offered folder, so the row moves to the second library's
    // copy.
    Click("find", 0);
    EXPECT_EQ(offered_, (std::vector<fs::path>{inFirst, inSecond}));
    EXPECT_EQ(CellText(0, kColInstallPath), QString::fromStdString(inSecond.string()));

    // The picker starts in Steam's first library when the game has no folder yet.
    picked_ = QString::fromStdString(own.string());
    // Row 1 has no folder yet, so the picker starts in Steam's first library. The picked folder
    // has a plugins folder, which makes the row installable.
    Click("browse", 1);
    ASSERT_EQ(pickerStarts_.size(), 1u);
    EXPECT_EQ(pickerStarts_[0], QString::fromStdString(steam_.FirstLibrary().string()));
    EXPECT_EQ(CellText(1, kColAction), QStringLiteral("Install"));

    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("pluginDir")),
                      Qt::LeftButton);
    // The plug-ins folder is opened only because it exists; otherwise the button does nothing.
    EXPECT_EQ(opened_, std::vector<QString>{QString::fromStdString(steam_.PluginsDir().string())});

    bool closed = false;
    // The callback is registered just before the exit click, so the test sees that the close ran
    // it.
    window_->SetOnClosed([&closed] { closed = true; });
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("exit")), Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window_->isVisible());

    // No libraries are given here, so any path the new installer has can only come from the
    // settings file written at exit.
    Installer again(steam_.PluginsDir(), {});
    again.LoadInstallPaths(SettingsFile());
    again.ScanAll();
    EXPECT_EQ(again.State(0).installPath, inSecond);
    EXPECT_EQ(again.State(1).installPath, own);
    // A game that never had a path gets none from the saved file.
    EXPECT_TRUE(again.State(12).installPath.empty());
}

TEST_F(InstallerWindowTest, SearchWindowReturnsTheSelectedFolder) {
    settings::CIniFileLang language;
    const std::vector<fs::path> found = {"/games/a/rFactor", "/games/b/rFactor"};
    SearchWindow window(found, language);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ORMIX Control (Search)"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("heading"))->text(),
              QStringLiteral("2 folder found"));
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("pathList"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Path"));
    // The second entry is selected before Select is clicked, so the chosen folder is found[1].
    list->setCurrentItem(list->topLevelItem(1));
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("select")), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.chosen(), std::optional<fs::path>(found[1]));

    // With an empty list, Select has nothing to return and leaves the dialog open; only Exit
    // closes it, and with no choice.
    SearchWindow none({}, language);
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("heading"))->text(),
              QStringLiteral("folder not found"));
    none.show();
    QTest::mouseClick(none.findChild<QPushButton*>(QStringLiteral("select")), Qt::LeftButton);
    EXPECT_TRUE(none.isVisible()) << "nothing to select: the window stays";
    QTest::mouseClick(none.findChild<QPushButton*>(QStringLiteral("exit")), Qt::LeftButton);
    EXPECT_EQ(none.chosen(), std::nullopt);
    EXPECT_FALSE(none.isVisible());
}

}  // namespace
}  // namespace plugsetup
