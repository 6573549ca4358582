// fwflash0: stand-in for the controller's firmware updater. It flashes nothing; it opens the
// controller link the control program is set up for (COM_SETTING of Setting.ini), asks the
// board for its firmware version and prints it. The control program starts it without
// arguments while its run loop is stopped, so it can only succeed when the control program has
// released the link (serial ports are opened exclusively).
//
// The result also goes to fwflash0.log in the settings folder, one line per run, since a
// program started from the window has no terminal to print to.
//
// Exit codes: 0 version read, 1 the link could not be opened, 2 the board did not answer.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ormcs/ormcs.h"
#include "platform/text.h"
#include "settings/hardware_setting_files.h"
#include "settings/setting_paths.h"

namespace {

constexpr int kWriteTimeoutMs = 100;
constexpr int kAnswerWaitMs = 3000;
constexpr int kUsualBaud = 250000;

void Report(const std::filesystem::path& settingsDir, const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::u16string path;
    if (settings::BuildUserSettingPath(u"fwflash0.log", path, settingsDir) != 1)
        return;
    if (std::FILE* f = std::fopen(platform::Utf16ToUtf8(path).c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path settingsDir;
    if (argc == 3 && std::strcmp(argv[1], "--settings-dir") == 0) {
        settingsDir = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: fwflash0 [--settings-dir DIR]\n");
        return 64;
    }
    settings::CIniFileComSetting file;
    ComSetting com = settings::DefaultComSetting();
    if (file.BuildPath(settingsDir) == 1)
        file.Load(&com);

    // BOUDRATE 0 means the board's usual rate, as the control program's link takes it.
    if (com.BOUDRATE == 0)
        com.BOUDRATE = kUsualBaud;
    if (ormcsOpenControlMiconEX(&com) != 1) {
        Report(settingsDir, "fwflash0: cannot open the controller link");
        return 1;
    }
    ormcsClearResDataControlMiconEX();
    ResponseRecord reply{};
    if (ormcsReqVerControlMiconEX(kWriteTimeoutMs) == 1) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            ormcsRecvProcMiconEX();
            ormcsGetResDataControlMiconEX(&reply);
            if (reply.versionValid != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ormcsCloseControlMiconEX();
    if (reply.versionValid == 0) {
        Report(settingsDir, "fwflash0: the board did not answer");
        return 2;
    }
    Report(settingsDir,
           "fwflash0: board firmware version " + std::string(reply.version, sizeof reply.version));
    return 0;
}
