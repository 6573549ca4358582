// Pictures of the installer's two windows for the documentation (scripts/screenshots.sh), over
// a made-up home folder with two Steam libraries and games in every state of the list.
//   plugsetup_screenshots OUTDIR
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer_window.h"
#include "plugsetup/installer.h"
#include "plugsetup/steam_libraries.h"
#include "search_window.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text, fs::file_time_type when) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file, when);
}

bool Grab(QWidget& widget, const fs::path& file) {
    widget.show();
    // Let the window lay itself out and paint before taking the picture.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool ok = widget.grab().save(QString::fromStdString(file.string()));
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                 file.string().c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plugsetup_screenshots OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path root = fs::temp_directory_path() / "plugsetup-screenshots";
    fs::remove_all(root);
    const fs::path home = root / "home";
    const fs::path steam = home / ".local" / "share" / "Steam";
    const fs::path library = root / "games" / "SteamLibrary";
    const fs::path program = root / "program";
    const fs::path common = steam / "steamapps" / "common";
    const fs::path common2 = library / "steamapps" / "common";
    fs::create_directories(common);
    fs::create_directories(common2);
    std::ofstream(steam / "steamapps" / "libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << steam.string()
        << "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" << library.string() << "\"\n\t}\n}\n";

    // Shipped plug-ins: all but rFactor's, whose rows then show "not found".
    // Fixed times, so the pictures only change when the windows do.
    const auto shipped = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1793500000)));
    const auto older = shipped - std::chrono::hours(24 * 90);
    for (const char* name : {"plugin_rf2.dll", "plugin_rf2_x64.dll", "plugin_uts2.dll",
                             "plugin_uts2_x64.dll", "plugin_krp_x64.dll"}) {
        Write(program / "Plugins" / name, name, shipped);
    }
    // rFactor 2: a 32-bit plug-in folder that may be made, a 64-bit one that is missing.
    fs::create_directories(common / "rFactor 2" / "Bin32");
    fs::create_directories(common / "rFactor 2" / "Bin64");
    fs::create_directories(common2 / "rFactor 2" / "Bin64" / "Plugins");
    // Kart Racing Pro current, American Truck Simulator out of date, Euro Truck not installed.
    Write(common / "Kart Racing Pro" / "plugins" / "plugin_krp_x64.dlo", "krp", shipped);
    Write(
        common2 / "American Truck Simulator" / "bin" / "win_x64" / "plugins" / "plugin_ats_x64.dll",
        "ats", older);
    fs::create_directories(common2 / "American Truck Simulator" / "bin" / "win_x86");
    fs::create_directories(common2 / "Euro Truck Simulator 2" / "bin" / "win_x64" / "plugins");
    // MX Bikes: both builds shipped, the 32-bit one installed, the 64-bit one not yet.
    Write(program / "Plugins" / "plugin_mxb.dlo", "mxb", shipped);
    Write(program / "Plugins" / "x64" / "plugin_mxb.dlo", "mxb x64", shipped);
    Write(common2 / "MX Bikes" / "plugins" / "plugin_mxb.dlo", "mxb", shipped);

    QApplication app(argc, argv);
    settings::CIniFileLang language;
    plugsetup::Installer installer(program / "Plugins", plugsetup::SteamLibraryFolders(home));
    installer.ScanAll();
    plugsetup::InstallerWindow window(installer, language, root / "plugsetup.ini",
                                      plugsetup::DesktopServices(language), RIG_VERSION);
    fs::create_directories(out);
    bool ok = Grab(window, out / "plugsetup.png");
    plugsetup::SearchWindow search(installer.FindGameFolders(3), language);
    ok = Grab(search, out / "plugsetup-search.png") && ok;
    fs::remove_all(root);
    return ok ? 0 : 1;
}
