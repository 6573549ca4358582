#include "core/addon_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

namespace core {

namespace {

// Buffer of the support list (518 characters and the terminator) and of each part (259 + 1).
constexpr size_t kSupportListChars = 518;
constexpr size_t kSupportPartChars = 259;

bool IsPartStop(char16_t c) {
    return c == u'/' || c == u'\'';
}

// One token scanned as "%[^'/']/%[^'/']": a non-empty part, a slash, a non-empty part.
bool ScanToken(std::u16string_view token, SupportToken& out) {
    size_t i = 0;
    while (i < token.size() && !IsPartStop(token[i]) && i < kSupportPartChars)
        ++i;
    if (i == 0 || i >= token.size() || token[i] != u'/')
        return false;
    out.exe.assign(token.substr(0, i));
    size_t j = i + 1;
    size_t k = j;
    while (k < token.size() && !IsPartStop(token[k]) && k - j < kSupportPartChars)
        ++k;
    if (k == j)
        return false;
    out.title.assign(token.substr(j, k - j));
    return true;
}

// Reads an addon's constant text without trusting its length: at most `limit` units.
std::u16string BoundedText(const char16_t* text, size_t limit) {
    std::u16string out;
    if (text == nullptr)
        return out;
    for (size_t i = 0; i < limit && text[i] != 0; ++i)
        out.push_back(text[i]);
    return out;
}

}  // namespace

std::string GameSourceName(int kind, int n) {
    static const char* const kFormats[] = {
        "Local\\ormcsex_private_physics%02d", "Local\\ormcsex_private_axis%02d",
        "Local\\ormcsex_public_physics%02d", "Local\\ormcsex_public_axis%02d"};
    if (kind < 1 || kind > 4)
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, kFormats[kind - 1], n);
    return buf;
}

namespace {

struct GameSource {
    int kind = 0;
    std::string name;    ///< as the game names its block
    std::u16string key;  ///< the lower-cased table key
};

// All 400 game-source names in search order: kind 1..4, n from 99 down to 0.
const std::vector<GameSource>& GameSources() {
    static const std::vector<GameSource> sources = [] {
        std::vector<GameSource> list;
        list.reserve(4 * 100);
        for (int kind = kMatchPrivatePhysics; kind <= kMatchPublicAxis; ++kind) {
            for (int n = 99; n >= 0; --n) {
                std::string name = GameSourceName(kind, n);
                std::u16string key = platform::LowerKey(platform::Utf8ToUtf16(name));
                list.push_back({kind, std::move(name), std::move(key)});
            }
        }
        return list;
    }();
    return sources;
}

}  // namespace

bool ParseSupportList(std::u16string_view list, std::vector<SupportToken>& out) {
    out.clear();
    // The list is copied into a buffer of 519 characters, so only 518 of them count.
    if (list.size() > kSupportListChars)
        list = list.substr(0, kSupportListChars);
    bool anyToken = false;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(u';', start);
        if (end == std::u16string_view::npos)
            end = list.size();
        std::u16string_view token = list.substr(start, end - start);
        if (!token.empty()) {
            anyToken = true;
            SupportToken t;
            if (!ScanToken(token, t))
                return false;
            out.push_back(std::move(t));
        }
        start = end + 1;
    }
    return anyToken;
}

AddonRegistry::~AddonRegistry() = default;

void AddonRegistry::SetStore(SettingsStore* store) {
    std::lock_guard lock(mutex_);
    store_ = store;
}

int AddonRegistry::LoadAddons(const std::filesystem::path& folder) {
    {
        std::lock_guard lock(mutex_);
        addons_.clear();
        settings_.clear();
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return 0;
    // Directory order is arbitrary on Linux; name order makes "the later addon wins" for two
    // addons that list the same executable predictable.
    std::vector<std::filesystem::path> files;
    for (const auto& de : std::filesystem::directory_iterator(folder, ec)) {
        if (de.path().extension() == ".so" && de.is_regular_file(ec))
            files.push_back(de.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        return 0;

    bool failed = false;
    for (const auto& file : files) {
        std::shared_ptr<platform::DynamicLibrary> lib = platform::DynamicLibrary::Open(file);
        if (!lib)
            continue;
        AddonEntry proto;
        // The same check every host applies: all exports present and the expected API version.
        if (!ResolveAddonFunctions([&lib](const char* name) { return lib->Symbol(name); }, proto))
            continue;
        proto.module = lib;

        std::vector<SupportToken> tokens;
        const bool ok =
            ParseSupportList(BoundedText(proto.GetSupportProcess(), kSupportListChars), tokens);
        // A bad token sets the flag for good: nothing after it, from any addon, is added.
        for (const SupportToken& t : tokens) {
            if (failed)
                break;
            const std::u16string key = platform::LowerKey(t.exe);
            AddonEntry entry = proto;
            platform::CopyToFixed(entry.title, t.title);
            tagSETTING_DATA defaults{};
            // The addon fills its factory values; called without the lock held.
            entry.GetDefaultSettingData(key.c_str(), &defaults.body, &defaults.chair,
                                        &defaults.bodyBase, &defaults.game);
            {
                std::lock_guard lock(mutex_);
                addons_[key] = entry;
            }
            LoadSettingWithDefaults(key, defaults);
        }
        if (!ok)
            failed = true;
    }
    return failed ? 0 : 1;
}

void AddonRegistry::UnloadAddons() {
    std::unordered_map<std::u16string, AddonEntry> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(addons_);
        settings_.clear();
    }
    // Libraries are released here, outside the lock.
}

bool AddonRegistry::FindAddon(std::u16string_view key, AddonEntry& out) const {
    std::lock_guard lock(mutex_);
    auto it = addons_.find(std::u16string(key));
    if (it == addons_.end())
        return false;
    out = it->second;
    return true;
}

bool AddonRegistry::FindSetting(std::u16string_view key, tagSETTING_DATA& out) const {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(std::u16string(key));
    if (it == settings_.end())
        return false;
    out = it->second;
    return true;
}

void AddonRegistry::StoreSetting(std::u16string_view key, const tagSETTING_DATA& record) {
    const std::u16string lower = platform::LowerKey(key);
    std::lock_guard lock(mutex_);
    settings_[lower] = record;
}

bool AddonRegistry::SaveSetting(std::u16string_view key) {
    const std::u16string lower = platform::LowerKey(key);
    // Writes are serialised (and keep their order) by the file lock; the table lock is held
    // only while the record is copied, so the run thread never waits for the disk.
    std::lock_guard fileLock(fileMutex_);
    tagSETTING_DATA record{};
    SettingsStore* store;
    {
        std::lock_guard lock(mutex_);
        auto it = settings_.find(lower);
        if (it == settings_.end() || store_ == nullptr)
            return false;
        record = it->second;
        store = store_;
    }
    return store->SaveGameSetting(lower, record);
}

bool AddonRegistry::LoadSettingWithDefaults(std::u16string_view key,
                                            const tagSETTING_DATA& defaults) {
    tagSETTING_DATA record = defaults;
    SettingsStore* store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (store != nullptr && !store->LoadGameSetting(key, defaults, record))
        record = defaults;
    StoreSetting(key, record);
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> AddonRegistry::Games() const {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : addons_) {
        if (settings_.count(key))
            out.emplace_back(key, std::u16string(platform::FixedView(entry.title)));
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

bool AddonRegistry::LoadUserMotions() {
    std::vector<tagUSER_MOTION_DATA> list;
    std::lock_guard fileLock(fileMutex_);
    SettingsStore* store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (store != nullptr && !store->LoadUserMotions(list))
        return false;
    if (list.size() > static_cast<size_t>(kUserMotionMax))
        list.resize(kUserMotionMax);
    std::lock_guard lock(mutex_);
    userMotions_ = std::move(list);
    // Room for the largest list, so later edits never reallocate while another thread reads.
    userMotions_.reserve(kUserMotionMax);
    return true;
}

bool AddonRegistry::SaveUserMotion(int index, bool all) {
    std::lock_guard fileLock(fileMutex_);
    std::vector<tagUSER_MOTION_DATA> list;
    SettingsStore* store;
    {
        std::lock_guard lock(mutex_);
        if (store_ == nullptr)
            return false;
        store = store_;
        list = userMotions_;
    }
    return store->SaveUserMotion(index, list, all);
}

bool AddonRegistry::FindUserMotion(std::u16string_view key, std::u16string_view vehicle, int& index,
                                   tagUSER_MOTION_DATA* entry) const {
    index = -1;
    if (vehicle.empty())
        return false;
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < userMotions_.size(); ++i) {
        const VehicleInfo& v = userMotions_[i].vehicle;
        if (platform::FixedView(v.gameKey) == key &&
            platform::FixedView(v.vehicleName) == vehicle) {
            index = static_cast<int>(i);
            if (entry)
                *entry = userMotions_[i];
            return true;
        }
    }
    return true;
}

int AddonRegistry::UserMotionCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(userMotions_.size());
}

bool AddonRegistry::GetUserMotion(int index, tagUSER_MOTION_DATA& out) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= userMotions_.size())
        return false;
    out = userMotions_[index];
    return true;
}

bool AddonRegistry::SetUserMotionGroups(int index, const BodySetting& body,
                                        const ChairSetting& chair, const BodyBaseSetting& base) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= userMotions_.size())
        return false;
    userMotions_[index].body = body;
    userMotions_[index].chair = chair;
    userMotions_[index].bodyBase = base;
    return true;
}

void AddonRegistry::SetUserMotions(std::vector<tagUSER_MOTION_DATA> list) {
    if (list.size() > static_cast<size_t>(kUserMotionMax))
        list.resize(kUserMotionMax);
    std::lock_guard lock(mutex_);
    userMotions_ = std::move(list);
    userMotions_.reserve(kUserMotionMax);
}

void AddonRegistry::SetComSetting(const ComSetting& com) {
    std::lock_guard lock(mutex_);
    com_ = com;
}

ComSetting AddonRegistry::GetComSetting() const {
    std::lock_guard lock(mutex_);
    return com_;
}

void AddonRegistry::SetFieldBusDrivers(FieldBusDrivers drivers) {
    std::lock_guard lock(mutex_);
    drivers_ = drivers;
}

ComSetting AddonRegistry::GetRunComSetting() const {
    std::lock_guard lock(mutex_);
    ComSetting run = com_;
    run.TYPE = RunComType(run.TYPE, drivers_);
    return run;
}

void AddonRegistry::SetMainFlags(const MainFlags& flags) {
    std::lock_guard lock(mutex_);
    flags_ = flags;
}

MainFlags AddonRegistry::GetMainFlags() const {
    std::lock_guard lock(mutex_);
    return flags_;
}

void AddonRegistry::SetCurrentGame(const VehicleInfo& info) {
    std::lock_guard lock(mutex_);
    current_ = info;
    currentValid_ = true;
}

bool AddonRegistry::GetCurrentGame(VehicleInfo& out) const {
    std::lock_guard lock(mutex_);
    if (!currentValid_)
        return false;
    out = current_;
    return true;
}

bool AddonRegistry::IsProcessRunning(std::u16string_view key) {
    for (const auto& p : platform::ListProcesses()) {
        if (platform::Utf8ToUtf16(platform::LowerKey(p.name)) == key)
            return true;
    }
    return false;
}

bool AddonRegistry::LookupLocked(const std::u16string& key, GameMatch& out) const {
    auto a = addons_.find(key);
    if (a == addons_.end())
        return false;
    auto s = settings_.find(key);
    if (s == settings_.end())
        return false;
    out.entry = a->second;
    out.setting = s->second;
    out.key = key;
    return true;
}

bool AddonRegistry::FindGameByProcess(GameMatch& out) const {
    for (const auto& p : platform::ListProcesses()) {
        std::u16string key = platform::Utf8ToUtf16(platform::LowerKey(p.name));
        if (key.size() > kSupportPartChars)
            key.resize(kSupportPartChars);
        std::lock_guard lock(mutex_);
        if (LookupLocked(key, out)) {
            out.pid = p.pid;
            out.kind = kMatchProcess;
            return true;
        }
    }
    return false;
}

bool AddonRegistry::FindGameBySharedMemory(GameMatch& out) const {
    // Only a name that both tables hold can match, and the tables hold few (usually none) of
    // the 400 game-source names. So the listed names are picked out first, in memory, and only
    // those are looked for among the shared memory objects: a search with no such addon makes
    // no system call at all. Candidates keep the search order (kind 1..4, n from 99 down).
    const std::vector<int> candidates = ListedGameSources();
    for (const int order : candidates) {
        const GameSource& source = GameSources()[static_cast<size_t>(order)];
        if (!platform::SharedMemory::Exists(source.name))
            continue;
        std::lock_guard lock(mutex_);
        // The tables may have been reloaded while unlocked: look the name up again.
        if (LookupLocked(source.key, out)) {
            out.pid = 0;
            out.kind = source.kind;
            out.source = source.name;
            return true;
        }
    }
    return false;
}

std::vector<int> AddonRegistry::ListedGameSources() const {
    // 400 look-ups in memory, in search order: far cheaper than one failed open.
    std::vector<int> orders;
    const auto& sources = GameSources();
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < sources.size(); ++i) {
        if (addons_.count(sources[i].key) != 0 && settings_.count(sources[i].key) != 0)
            orders.push_back(static_cast<int>(i));
    }
    return orders;
}

}  // namespace core
