/*
 * Keeps one GameState per table row and drives them through ScanGame. Remembered folders go from
 * the settings file into stored_, and ScanAll turns them into states_. Later calls rescan from
 * each state's current installPath instead, so SaveInstallPaths writes what was found, not what
 * was loaded. Every file action rescans before acting, so it works on what is on disk now, and
 * again afterwards, so the row shows the result even after a failure.
 */
#include "plugsetup/installer.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "settings/ini_file_base.h"

namespace plugsetup {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kInstallPathKey[] = u"INSTALL_PATH_TITLE";

// Long enough for any path the system accepts, so a remembered folder is never cut short.
constexpr size_t kPathBuffer = 4096;

// Sections are named by the decimal row id, e.g. [12] for id 12.
std::u16string Section(int id) {
    return platform::Utf8ToUtf16(std::to_string(id));
}

// "<operation> error:<number>\n<text>\n<path>", the form the user reports back.
std::u16string FileErrorText(std::string_view operation, const platform::FileError& error,
                             const fs::path& path) {
    return platform::Utf8ToUtf16(std::string(operation) +
                                 " error:" + std::to_string(static_cast<unsigned>(error.number)) +
                                 "\n" + error.text + "\n" + path.string());
}

}  // namespace

Installer::Installer(fs::path pluginsDir, std::vector<fs::path> libraries)
    : pluginsDir_(std::move(pluginsDir)), libraries_(std::move(libraries)) {
    // Every state carries its id from the start, so SaveInstallPaths writes all sections even
    // before any scan.
    for (const GameRecord& game : GameTable())
        states_[static_cast<size_t>(game.id)].id = game.id;
}

void Installer::LoadInstallPaths(const fs::path& settingsFile) {
    settings::CIniFileBase file;
    // When the settings file cannot be opened, stored_ keeps whatever it held.
    if (file.SetFilePath(settingsFile) != 1)
        return;
    for (const GameRecord& game : GameTable()) {
        std::u16string buffer(kPathBuffer, u'\0');
        const std::u16string section = Section(game.id);
        fs::path& stored = stored_[static_cast<size_t>(game.id)];
        // Cleared first, so a key missing from this file cannot leave behind a path from an
        // earlier load.
        stored.clear();
        if (file.ReadString(section.c_str(), kInstallPathKey, u"", buffer.data(), buffer.size()) ==
            1) {
            stored = platform::Utf16ToUtf8(buffer.c_str());
        }
    }
}

bool Installer::SaveInstallPaths(const fs::path& settingsFile) const {
    settings::CIniFileBase file;
    if (file.SetFilePath(settingsFile) != 1)
        return false;
    settings::CIniFileBase::WriteBatch batch(file);
    for (const GameState& s : states_) {
        const std::u16string section = Section(s.id);
        const std::u16string path = platform::Utf8ToUtf16(s.installPath.string());
        // The first write that fails returns false before Commit is reached.
        if (file.WriteString(section.c_str(), kInstallPathKey, path.c_str()) != 1)
            return false;
    }
    return batch.Commit() == 1;
}

void Installer::ScanAll() {
    for (const GameRecord& game : GameTable()) {
        const size_t i = static_cast<size_t>(game.id);
        states_[i] = ScanGame(game, stored_[i], libraries_, pluginsDir_);
    }
}

void Installer::Rescan(int id) {
    const GameRecord& game = GameTable().at(static_cast<size_t>(id));
    GameState& s = states_.at(static_cast<size_t>(id));
    // Rescans from the state's own folder, so a folder the user chose survives, and one that has
    // vanished falls back to the first library match.
    s = ScanGame(game, s.installPath, libraries_, pluginsDir_);
}

RowState Installer::RowOf(int id) const {
    return RowStateOf(GameTable().at(static_cast<size_t>(id)), State(id));
}

std::optional<std::u16string> Installer::Install(int id) {
    const GameRecord& game = GameTable().at(static_cast<size_t>(id));
    Rescan(id);
    const GameState s = State(id);
    std::optional<std::u16string> failure;
    if (s.Has(kInstallPathExists) && s.Has(kSourceExists)) {
        platform::FileError error;
        // Creating the folder is tried only when it is missing and the table allows it; in every
        // other case the copy is attempted directly.
        if (!s.Has(kPluginFolderExists) && game.createSubfolder &&
            !platform::MakeFolder(s.pluginFolder, &error)) {
            failure = FileErrorText("CreateDirectory", error, s.pluginFolder);
        } else if (!platform::CopyFileReplacing(s.sourceFile, s.installedFile, &error)) {
            // This message names the plug-in folder rather than the file.
            failure = FileErrorText("CopyFile", error, s.pluginFolder);
        }
    }
    Rescan(id);
    return failure;
}

std::vector<std::u16string> Installer::InstallAll() {
    std::vector<std::u16string> failures;
    for (const GameRecord& game : GameTable()) {
        Rescan(game.id);
        // A row that shows "not found" has nowhere to put its plug-in.
        const RowState row = RowOf(game.id);
        // The other states, creatable, not installed, update and OK, all go through Install.
        if (row == RowState::kSourceMissing || row == RowState::kInstallPathMissing ||
            row == RowState::kPluginFolderNotCreatable) {
            continue;
        }
        if (auto failure = Install(game.id))
            failures.push_back(std::u16string(game.title) + u"\n" + *failure);
    }
    return failures;
}

std::optional<std::u16string> Installer::Uninstall(int id) {
    Rescan(id);
    const GameState s = State(id);
    std::optional<std::u16string> failure;
    platform::FileError error;
    // Only an entry the scan saw is removed; when there is none, there is nothing to report.
    if (s.Has(kInstalledExists) && !platform::RemoveFile(s.installedFile, &error))
        failure = FileErrorText("DeleteFile", error, s.installedFile);
    Rescan(id);
    return failure;
}

void Installer::SetInstallPath(int id, const fs::path& folder) {
    // The folder is only a starting point for Rescan: when it is not a directory, ScanGame
    // replaces it.
    states_.at(static_cast<size_t>(id)).installPath = folder;
    Rescan(id);
}

std::vector<fs::path> Installer::FindGameFolders(int id) const {
    return GameFoldersIn(GameTable().at(static_cast<size_t>(id)), libraries_);
}

}  // namespace plugsetup
