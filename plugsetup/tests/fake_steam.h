#pragma once

// A fake home folder with Steam installations for the installer's tests, built in a fresh
// temporary folder and removed afterwards:
//
//   home/.local/share/Steam                    Steam itself, with steamapps/common
//   home/.steam/steam -> ../.local/share/Steam the usual link, searched first
//   home/.var/app/com.valvesoftware.Steam/...  a Flatpak Steam with its own steamapps/common
//   games/Library                              a second library, listed in the new format in
//                                              config/libraryfolders.vdf and in the old one in
//                                              steamapps/libraryfolders.vdf (reached twice)
//   games/Gone                                 listed, no longer there
//   program/Plugins                            the shipped plug-ins

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace plugsetup_test {

namespace fs = std::filesystem;

class FakeSteam {
  public:
    FakeSteam() {
        char name[] = "/tmp/plugsetup_test_XXXXXX";
        root_ = ::mkdtemp(name);
        fs::create_directories(SteamRoot() / "steamapps" / "common");
        fs::create_directories(home() / ".steam");
        fs::create_directory_symlink("../.local/share/Steam", home() / ".steam" / "steam");
        fs::create_directories(FlatpakRoot() / "steamapps" / "common");
        fs::create_directories(SecondLibrary());
        fs::create_directories(PluginsDir());
        fs::create_directories(SteamRoot() / "config");
        // The newer nested format, with a library that is gone and one in the Flatpak's list.
        Write(SteamRoot() / "config" / "libraryfolders.vdf",
              "\"libraryfolders\"\n{\n"
              "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                  (root_ / "games" / "Gone").string() +
                  "\"\n"
                  "\t\t\"label\"\t\t\"\"\n\t}\n"
                  "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                  (root_ / "games" / "Library").string() +
                  "\"\n"
                  "\t\t\"apps\"\n\t\t{\n\t\t\t\"244210\"\t\t\"8123456\"\n\t\t}\n\t}\n}\n");
        // The old format: "<n>" "<path>" with several quoted texts on one line.
        Write(SteamRoot() / "steamapps" / "libraryfolders.vdf",
              "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
              "\t\"1\"\t\t\"" +
                  (root_ / "games" / "Library").string() + "\"\n}\n");
    }
    ~FakeSteam() {
        std::error_code ec;
        // A folder a test made read-only must be writable again to be removed.
        for (auto it = fs::recursive_directory_iterator(root_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root_, ec);
    }
    FakeSteam(const FakeSteam&) = delete;
    FakeSteam& operator=(const FakeSteam&) = delete;

    const fs::path& root() const { return root_; }
    fs::path home() const { return root_ / "home"; }
    fs::path SteamRoot() const { return home() / ".local" / "share" / "Steam"; }
    fs::path FlatpakRoot() const {
        return home() / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam";
    }
    /// Steam's own library, as the installer names it: through the link, found first.
    fs::path FirstLibrary() const { return home() / ".steam" / "steam" / "steamapps" / "common"; }
    fs::path SecondLibrary() const { return root_ / "games" / "Library" / "steamapps" / "common"; }
    fs::path PluginsDir() const { return root_ / "program" / "Plugins"; }
    fs::path SettingsDir() const { return root_ / "config"; }

    /// A file with `text`, its folder made when missing, modified at `mtime` (seconds since
    /// 1970) when given.
    static void Write(const fs::path& file, const std::string& text, time_t mtime = 0) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        if (mtime != 0)
            SetMtime(file, mtime);
    }

    static void SetMtime(const fs::path& file, time_t mtime) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }

    /// A shipped plug-in.
    void Ship(const std::string& name, time_t mtime = 1700000000) const {
        Write(PluginsDir() / name, "plug-in " + name, mtime);
    }

  private:
    fs::path root_;
};

}  // namespace plugsetup_test
