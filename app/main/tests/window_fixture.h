// A main window over the real core in a temporary program and settings folder, with the
// engine's answers scripted, on Qt's offscreen platform.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/control_program.h"
#include "main_window.h"
#include "notice_feed.h"
#include "program_engine_double.h"

namespace rigtest {

namespace fs = std::filesystem;

/// One QApplication for the whole test program (made before the first test, never destroyed
/// while widgets live).
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "rig_window_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

/// Runs the event loop until `pred` holds (at most `ms`); returns whether it held.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 10000) {
    return QTest::qWaitFor(pred, ms);
}

/// Answers the next modal box or dialog with `answer` once it is open.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start(10);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        tag_ = std::to_string(::getpid()) + "_" + std::to_string(counter++);
        root_ = fs::temp_directory_path() / ("rig_window_" + tag_);
        fs::remove_all(root_);
        programDir_ = root_ / "program";
        settingsDir_ = root_ / "settings";
        fs::create_directories(programDir_ / "addon");
        fs::create_directories(settingsDir_);
        ::setenv("RIG_FAKE_SUPPORT_A", "game_b.exe/Beta Game;game_a.exe/Alpha Game", 1);
    }
    void TearDown() override {
        window_.reset();
        program_.reset();
        fs::remove_all(root_);
    }

    void InstallFakeAddon() {
        fs::copy_file(fs::path(FAKE_ADDON_DIR) / "fake_addon_a.so",
                      programDir_ / "addon" / "fake_addon_a.so");
    }
    void WriteSettings(const std::string& text) { WriteText(settingsDir_ / "Setting.ini", text); }

    void Start(bool tray = true) {
        core::ProgramOptions po;
        po.programDir = programDir_;
        po.settingsDir = settingsDir_;
        po.remoteBlockName = std::string(core::kRemoteSettingBlockName) + "_wt" + tag_;
        po.engine = &engine_;
        po.notice = [this](std::string_view text) { notices_.Add(text); };
        program_ = std::make_unique<core::ControlProgram>(po);
        rigwin::WindowOptions wo;
        wo.trayAvailable = tray;
        wo.version = "1.2.3";
        wo.settingsDir = settingsDir_;
        wo.clock = [this] { return now_.load(); };
        wo.statusRestMs = 0;  // each Post() is looked at at once
        wo.dialogs = dialogs_;
        wo.actions = windowActions_;
        wo.notices = &notices_;
        window_ = std::make_unique<rigwin::MainWindow>(*program_, wo);
        window_->SetOnClosed([this] { closed_ = true; });
        window_->Start();
        QTest::qWait(20);
    }

    template <typename T>
    T* Find(const char* name) const {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }
    QString Cell(const char* list, int row, int column) const {
        const QTableWidgetItem* item = Find<QTableWidget>(list)->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QString RowState(int row) const { return Cell("idc1017", row, 2); }
    QString MainLine() const { return Find<QLabel>("idc1009")->text(); }
    /// Posts as the run loop does and lets the window take the messages.
    void Post(std::uint32_t msg, std::uintptr_t w, std::intptr_t l = 0) {
        platform::PostMessage(window_->target(), msg, w, l);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::string tag_;
    fs::path root_, programDir_, settingsDir_;
    ProgramEngineDouble engine_;
    std::atomic<std::uint64_t> now_{100000};
    bool closed_ = false;
    rigwin::SettingsDialogs* dialogs_ = nullptr;  ///< null: the stand-in
    /// The window's program actions; null = the stand-in.
    rigwin::ProgramActions* windowActions_ = nullptr;
    rigwin::NoticeFeed notices_;  ///< outlives the program and the window
    std::unique_ptr<core::ControlProgram> program_;
    std::unique_ptr<rigwin::MainWindow> window_;
};

}  // namespace rigtest
