/*
 * Turns one table row and the folders on disk into a GameState, then into what the list shows.
 * ScanGame picks the game folder, resolves the plug-in folder and the installed file through the
 * case-insensitive matcher, and sets existence flags and time stamps. RowStateOf reduces those
 * flags to one row state through a fixed order of checks. RowLookOf maps that state to the action
 * text and colours.
 */
#include "plugsetup/game_scan.h"

#include <cstdio>
#include <system_error>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "plugsetup/folder_match.h"

namespace plugsetup {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Any entry counts, also a dangling link or something that is not a file: the row then asks
// for an update, and installing replaces it or says why it cannot.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

fs::path GameFolderIn(const GameRecord& game, const fs::path& library) {
    return MatchEntry(library, platform::Utf16ToUtf8(game.steamFolder));
}

}  // namespace

// Local modification time as yyyymmdd-hhmmss, compared as text to tell OK from Update; empty when
// the file is missing.
std::string FileStampText(const fs::path& file) {
    const platform::FileStamp stamp = platform::StampOf(file);
    if (!stamp.exists)
        return {};
    const platform::LocalTime t = platform::LocalTimeOf(stamp.mtimeNs);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::vector<fs::path> GameFoldersIn(const GameRecord& game,
                                    const std::vector<fs::path>& libraries) {
    std::vector<fs::path> found;
    for (const fs::path& library : libraries) {
        fs::path folder = GameFolderIn(game, library);
        if (IsFolder(folder))
            found.push_back(std::move(folder));
    }
    return found;
}

GameState ScanGame(const GameRecord& game, const fs::path& startPath,
                   const std::vector<fs::path>& libraries, const fs::path& pluginsDir) {
    GameState s;
    s.id = game.id;
    // A remembered folder that still exists is kept even when it lies outside every library;
    // otherwise the first library that has the game wins, and with none installPath stays empty.
    if (IsFolder(startPath)) {
        s.installPath = startPath;
    } else {
        const std::vector<fs::path> found = GameFoldersIn(game, libraries);
        if (!found.empty())
            s.installPath = found.front();
    }
    s.sourceFile = pluginsDir / platform::Utf16ToUtf8(game.pluginFile);
    if (!s.installPath.empty()) {
        s.pluginFolder = MatchRelative(s.installPath, game.subfolder);
        s.installedFile = MatchEntry(s.pluginFolder, platform::Utf16ToUtf8(game.InstalledName()));
        // Set for any chosen folder, since both ways of choosing one above already required a
        // directory.
        s.flags |= kInstallPathExists;
        // The installed file is only looked at when its folder exists, so kInstalledExists is
        // never set for a missing plug-in folder.
        if (IsFolder(s.pluginFolder)) {
            s.flags |= kPluginFolderExists;
            if (Exists(s.installedFile)) {
                s.flags |= kInstalledExists;
                s.installedStamp = FileStampText(s.installedFile);
            }
        }
    }
    if (Exists(s.sourceFile)) {
        s.flags |= kSourceExists;
        s.sourceStamp = FileStampText(s.sourceFile);
    }
    // With one file missing its stamp is empty and the other's is not, so the stamps are equal
    // only for two present files modified in the same second.
    if ((s.Has(kSourceExists) || s.Has(kInstalledExists)) && s.sourceStamp == s.installedStamp)
        s.flags |= kStampsEqual;
    return s;
}

RowState RowStateOf(const GameRecord& game, const GameState& s) {
    // The order matters: a missing source hides every other problem, and a missing plug-in folder
    // is reported before the question of whether the file is installed.
    if (!s.Has(kSourceExists))
        return RowState::kSourceMissing;
    if (!s.Has(kInstallPathExists))
        return RowState::kInstallPathMissing;
    if (!s.Has(kPluginFolderExists)) {
        return game.createSubfolder ? RowState::kPluginFolderCreatable
                                    : RowState::kPluginFolderNotCreatable;
    }
    if (!s.Has(kInstalledExists))
        return RowState::kNotInstalled;
    return s.Has(kStampsEqual) ? RowState::kOk : RowState::kUpdate;
}

namespace {

RowLook LookOf(RowState state) {
    switch (state) {
        case RowState::kSourceMissing:
            return {u"not found", kColourGrey, kColourGrey, 0};
        case RowState::kInstallPathMissing:
            return {u"not found", kColourGrey, 0, kColourGrey};
        case RowState::kPluginFolderCreatable:
            return {u"Install", kColourFolderCreatable, 0, kColourFolderCreatable};
        case RowState::kPluginFolderNotCreatable:
            return {u"not found", kColourFolderNotCreatable, 0, kColourFolderNotCreatable};
        case RowState::kNotInstalled:
            return {u"Install", kColourNotInstalled, 0, 0};
        case RowState::kUpdate:
            return {u"Update", kColourUpdate, kColourUpdate, 0};
        case RowState::kOk:
            break;
    }
    return {u"OK", kColourOk, 0, 0};
}

}  // namespace

// Only the path colour depends on the folder flag, so callers that want just the action text may
// pass true.
RowLook RowLookOf(RowState state, bool installPathExists) {
    RowLook look = LookOf(state);
    if (!installPathExists)
        look.pathColour = kColourGrey;
    return look;
}

}  // namespace plugsetup
