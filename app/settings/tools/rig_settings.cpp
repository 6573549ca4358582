// rig-settings: reads, checks and edits Setting.ini from a shell, with plain values.
//
//   rig-settings [--folder DIR] list | get SECTION.KEY | set SECTION.KEY=VALUE | check | ports
//   rig-settings reference      (prints docs/settings-reference.md)
//
// The last dot separates section and key, so per-game sections named like "game.exe" work.
// Values are validated against the key table and written in their stored form, atomically,
// through the same INI layer the program uses; every other line of the file stays.

#include "settings/ini_document.h"
#include "settings/setting_check.h"
#include "settings/setting_editor.h"
#include "settings/setting_keys.h"
#include "settings/setting_paths.h"

#include <platform/serial_port.h>
#include <platform/text.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace settings;

// Exit code 2 means wrong usage. The commands use 1 for a value or file problem.
int Usage() {
    std::fprintf(stderr,
                 "usage: rig-settings [--folder DIR] list | get SECTION.KEY | "
                 "set SECTION.KEY=VALUE | check | ports | reference\n");
    return 2;
}

// nullopt only when the file cannot be opened, which the callers treat as a first run. Parse takes
// the raw bytes, so either file encoding is handled there.
std::optional<IniDocument> ReadDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return IniDocument::Parse(bytes);
}

void SayFirstRun(const std::string& path) {
    std::printf(
        "%s does not exist yet: the program uses its defaults (serial, automatic baud "
        "rate, port search; see docs/settings-reference.md) and creates the file there "
        "on the first save or `rig-settings set`.\n",
        path.c_str());
}

int List(const std::string& path) {
    auto doc = ReadDocument(path);
    if (!doc) {
        SayFirstRun(path);
        return 0;
    }
    // Lists entries in file order. Keys missing from the key table are printed as stored and
    // marked, and known keys are decoded to plain values.
    for (const auto& e : doc->Entries()) {
        const KeyDef* def = FindKeyDef(e.section, e.key);
        if (def == nullptr) {
            std::printf("%s.%s=%s  (not read by the program)\n", e.section.c_str(), e.key.c_str(),
                        e.value.c_str());
            continue;
        }
        std::optional<std::string> plain = DecodeStoredValue(*def, e.value);
        // The temporary "(unreadable: ...)" string lives until the end of the full expression, so
        // its c_str stays valid during printf.
        std::printf("%s.%s=%s\n", e.section.c_str(), e.key.c_str(),
                    plain ? plain->c_str() : ("(unreadable: " + e.value + ")").c_str());
    }
    return 0;
}

// Returns 1 for a name the program does not read or a stored value that does not decode. Returns 0
// for a decoded value or an unset key.
int Get(const std::string& path, std::string_view name) {
    std::string section, key;
    if (!SplitSettingName(name, section, key))
        return Usage();
    const KeyDef* def = FindKeyDef(section, key);
    auto doc = ReadDocument(path);
    // A missing file gives no stored value, so the key is reported as not set.
    auto stored = doc ? doc->Find(section, key) : std::nullopt;
    // A name the program does not read is said so; when the file holds it anyway, its text is
    // shown as stored.
    if (std::string unknown = UnknownSettingName(section, key); !unknown.empty()) {
        std::fprintf(stderr, "%s\n", unknown.c_str());
        if (stored)
            std::printf("%s\n", std::string(*stored).c_str());
        return 1;
    }
    // An empty stored value counts as not set, and its default is shown.
    if (!stored || stored->empty()) {
        std::printf("%s (not set; default %s)\n", std::string(name).c_str(),
                    def ? std::string(def->defaultText).c_str() : "unknown");
        return 0;
    }
    std::optional<std::string> plain =
        def ? DecodeStoredValue(*def, *stored) : std::optional<std::string>(std::string(*stored));
    if (!plain) {
        std::printf("%s holds %s, which does not decode and is ignored\n",
                    std::string(name).c_str(), std::string(*stored).c_str());
        return 1;
    }
    std::printf("%s\n", plain->c_str());
    return 0;
}

int Set(const std::string& path, std::string_view assignment) {
    // SetPlainValue validates and writes, and returns an empty string only on success.
    std::string error = SetPlainValue(path, assignment);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Check(const std::string& path) {
    auto doc = ReadDocument(path);
    if (!doc) {
        SayFirstRun(path);
        return 0;
    }
    auto warnings = CheckSettingDocument(*doc);
    for (const auto& w : warnings)
        std::printf("%s: %s\n", path.c_str(), w.c_str());
    if (warnings.empty())
        std::printf("%s: no problems found\n", path.c_str());
    // Any warning makes the exit code 1.
    return warnings.empty() ? 0 : 1;
}

int Ports() {
    auto candidates = platform::SerialPortCandidates();
    if (candidates.empty())
        std::printf("no serial devices found (ORMCS_SERIAL_PORTS lists them by hand)\n");
    // PORT=0 means searching every device. The devices listed follow from 1, and at most 255 are
    // listed, so PORT stays within 1 to 255.
    std::printf("PORT=0: search every device below\n");
    for (size_t i = 0; i < candidates.size() && i < 255; ++i)
        std::printf("PORT=%zu: %s\n", i + 1, candidates[i].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    std::filesystem::path folder;
    // --folder is only seen as the first argument and only with a value after it. Without one, the
    // folder stays empty for BuildUserSettingPath.
    if (arg + 1 < argc && std::strcmp(argv[arg], "--folder") == 0) {
        folder = argv[arg + 1];
        arg += 2;
    }
    if (arg >= argc)
        return Usage();
    std::string command = argv[arg];
    // reference and ports do not need the settings path, so they run before it is built and work
    // even when no folder can be made.
    if (command == "reference") {
        std::fputs(SettingsReferenceMarkdown().c_str(), stdout);
        return 0;
    }
    if (command == "ports")
        return Ports();
    std::u16string path16;
    if (!BuildUserSettingPath(kSettingFileName, path16, folder)) {
        std::fprintf(stderr, "no settings folder could be made\n");
        return 1;
    }
    std::string path = platform::Utf16ToUtf8(path16);
    // Each command needs its exact argument count, and any extra argument falls through to Usage.
    if (command == "list" && arg + 1 == argc)
        return List(path);
    if (command == "check" && arg + 1 == argc)
        return Check(path);
    if (command == "get" && arg + 2 == argc)
        return Get(path, argv[arg + 1]);
    if (command == "set" && arg + 2 == argc)
        return Set(path, argv[arg + 1]);
    return Usage();
}
