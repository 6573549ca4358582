/*
 * Collects the steamapps/common folders in which games are looked for. SteamRoots finds Steam's
 * own installations below home, and QuotedTexts pulls every quoted text out of a libraryfolders
 * file. SteamLibraryFolders adds the roots' own folders first and then every absolute path the
 * files name. All of them pass through AddOnce, which drops folders that do not exist or were
 * already reached.
 */
#include "plugsetup/steam_libraries.h"

#include <system_error>

#include "platform/files.h"

namespace plugsetup {

namespace fs = std::filesystem;

namespace {

// Library files are a few hundred bytes; anything far larger is not one.
constexpr int64_t kLibraryFileMax = 1 << 20;

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The same folder reached by another spelling or link has the same real path.
fs::path RealPath(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    // A path that cannot be resolved is compared as written.
    return ec ? path : real;
}

void AddOnce(std::vector<fs::path>& out, std::vector<fs::path>& seen, const fs::path& folder) {
    if (!IsFolder(folder))
        return;
    const fs::path real = RealPath(folder);
    for (const fs::path& s : seen) {
        if (s == real)
            return;
    }
    seen.push_back(real);
    // The real path is used only for comparing; the spelling given first is kept, so a library
    // reached through .steam/steam keeps that spelling.
    out.push_back(folder);
}

}  // namespace

std::vector<fs::path> SteamRoots(const fs::path& home) {
    std::vector<fs::path> roots;
    for (const char* below : {".steam/steam", ".local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                              "snap/steam/common/.local/share/Steam"}) {
        const fs::path root = home / below;
        if (IsFolder(root))
            roots.push_back(root);
    }
    return roots;
}

std::vector<std::string> QuotedTexts(std::string_view fileText) {
    std::vector<std::string> texts;
    while (!fileText.empty()) {
        const size_t lineEnd = fileText.find('\n');
        std::string_view line = fileText.substr(0, lineEnd);
        // Lines are split on '\n' only, so a '\r' before it stays in the line and, lying outside
        // quotes, is passed over.
        fileText =
            lineEnd == std::string_view::npos ? std::string_view{} : fileText.substr(lineEnd + 1);
        // Quotes pair up within a line; an unpaired last quote opens nothing.
        for (;;) {
            const size_t open = line.find('"');
            if (open == std::string_view::npos)
                break;
            const size_t close = line.find('"', open + 1);
            if (close == std::string_view::npos)
                break;
            std::string text;
            const std::string_view quoted = line.substr(open + 1, close - open - 1);
            for (size_t i = 0; i < quoted.size(); ++i) {
                text += quoted[i];
                // Each doubled backslash yields one and a lone one is kept, so three backslashes
                // in a row give two.
                if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\\')
                    ++i;
            }
            texts.push_back(std::move(text));
            // The search resumes after the closing quote, so a line holding a key and a value
            // gives two texts.
            line = line.substr(close + 1);
        }
    }
    return texts;
}

std::vector<fs::path> SteamLibraryFolders(const fs::path& home) {
    const std::vector<fs::path> roots = SteamRoots(home);
    std::vector<fs::path> out;
    std::vector<fs::path> seen;
    for (const fs::path& root : roots)
        AddOnce(out, seen, root / "steamapps" / "common");
    for (const fs::path& root : roots) {
        for (const char* file : {"config/libraryfolders.vdf", "steamapps/libraryfolders.vdf"}) {
            std::string text;
            platform::FileStamp stamp;
            if (platform::ReadWholeFile(root / file, text, stamp, kLibraryFileMax) !=
                platform::ReadStatus::Ok) {
                continue;
            }
            for (const std::string& candidate : QuotedTexts(text)) {
                // Keys, numbers and relative texts would be looked up in whatever folder the
                // program was started from; only absolute paths name a library.
                if (candidate.empty() || candidate.front() != '/')
                    continue;
                AddOnce(out, seen, fs::path(candidate) / "steamapps" / "common");
            }
        }
    }
    return out;
}

}  // namespace plugsetup
