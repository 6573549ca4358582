/*
 * Finds the entries that table spellings name while ignoring letter case: MatchEntry resolves one
 * name in one folder, and MatchRelative walks a backslash-separated path through it.
 */
#include "plugsetup/folder_match.h"

#include <string>
#include <system_error>

#include "platform/text.h"

namespace plugsetup {

namespace fs = std::filesystem;

fs::path MatchEntry(const fs::path& folder, std::string_view name) {
    const fs::path exact = folder / fs::path(std::string(name));
    std::error_code ec;
    // The literal spelling is tried first; symlink_status lets a dangling link count as present.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    const std::string wanted = platform::LowerKey(name);
    std::string best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Of names that differ only in case, the smallest in byte order wins, so the directory's
        // listing order never changes the result.
        if (platform::LowerKey(std::string_view(entry)) == wanted && (best.empty() || entry < best))
            best = entry;
    }
    return best.empty() ? exact : folder / best;
}

fs::path MatchRelative(const fs::path& base, std::u16string_view relative) {
    fs::path out = base;
    bool matching = true;
    while (!relative.empty()) {
        const size_t cut = relative.find(u'\\');
        const std::u16string_view part = relative.substr(0, cut);
        relative =
            cut == std::u16string_view::npos ? std::u16string_view{} : relative.substr(cut + 1);
        if (part.empty())
            continue;
        const std::string name = platform::Utf16ToUtf8(part);
        // After the first missing component the rest is appended as spelled, e.g. a missing bin
        // gives base/bin/win_x64/plugins.
        if (matching) {
            out = MatchEntry(out, name);
            std::error_code ec;
            matching = fs::exists(fs::symlink_status(out, ec));
        } else {
            out /= name;
        }
    }
    return out;
}

}  // namespace plugsetup
