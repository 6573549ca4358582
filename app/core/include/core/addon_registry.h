/// @file addon_registry.h
/// @brief The addon host: loaded addons, per-game settings, user motions and the current game,
/// behind one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ormcs/actuator_setting.h>
#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>
#include <ormcs_addon/addon_functions.h>
#include <ormcs_addon/addon_interface.h>

#include "core/field_bus_fallback.h"
#include "core/settings_store.h"
#include "platform/dynamic_library.h"

namespace core {

/// One supported game of a loaded addon (copied by value when handed out): the addon's resolved
/// exports plus the game's title. The copy keeps the addon's library loaded, so a run thread
/// holding an entry never calls into unloaded code.
struct AddonEntry : AddonFunctions {
    std::shared_ptr<platform::DynamicLibrary> module;  ///< the addon library
    char16_t title[kGameKeyChars] = {};                ///< title of the game from the support list
};

/// How a running game was found.
enum MatchKind : int {
    kMatchProcess = 0,         ///< a process with the executable name
    kMatchPrivatePhysics = 1,  ///< `Local\ormcsex_private_physics%02d`
    kMatchPrivateAxis = 2,     ///< `Local\ormcsex_private_axis%02d`
    kMatchPublicPhysics = 3,   ///< `Local\ormcsex_public_physics%02d`
    kMatchPublicAxis = 4,      ///< `Local\ormcsex_public_axis%02d`
};

/// Name of game-source shared memory `n` (0..99) of a kind 1..4.
std::string GameSourceName(int kind, int n);

/// The `MAIN_SETTING` switches the run loop reads.
struct MainFlags {
    std::int32_t useUserMotion = 0;  ///< USE_USERMOTION
    std::int32_t useLog = 0;         ///< USE_LOG
    std::int32_t debug = 0;          ///< DEBUG: the alive check always succeeds
};

/// A found game.
struct GameMatch {
    AddonEntry entry;
    tagSETTING_DATA setting{};
    std::u16string key;  ///< lower-cased executable or shared-memory name
    std::string source;  ///< the game-source block's name for a shared-memory match
    int pid = 0;         ///< process id for a process match, 0 otherwise
    int kind = kMatchProcess;
};

/// Result of splitting an addon's support list.
struct SupportToken {
    std::u16string exe;    ///< executable part (not yet lower-cased)
    std::u16string title;  ///< title part
};

/// Splits a support list "exe/title;exe/title;..." by the host's rules: at most 518 characters
/// are looked at, empty tokens are skipped, each part stops at '/' or an apostrophe and keeps
/// at most 259 characters. Returns false (the failure flag) when there is no token or a token
/// lacks either part; `out` then holds the tokens before the bad one.
bool ParseSupportList(std::u16string_view list, std::vector<SupportToken>& out);

/// The process-wide registry of addons, settings, user motions and the current game.
///
/// One lock guards the tables, the user motions and the current game. It is never held across
/// an addon call (LoadAddons asks the addons for their defaults before it takes the lock) nor
/// across file I/O: saves copy the record under it and write under a second lock that only
/// serialises the settings-file reads and writes made through the registry.
class AddonRegistry {
  public:
    AddonRegistry() = default;
    ~AddonRegistry();
    AddonRegistry(const AddonRegistry&) = delete;
    AddonRegistry& operator=(const AddonRegistry&) = delete;

    /// The persistence used by load and save operations (not owned; may be null = none).
    void SetStore(SettingsStore* store);

    /// Loads every `*.so` of `folder` (in name order). Returns 1 when at least one file was
    /// found and no support list was malformed, else 0.
    int LoadAddons(const std::filesystem::path& folder);
    /// Forgets every addon and every per-game record (libraries unload once no copy is held).
    void UnloadAddons();

    bool FindAddon(std::u16string_view key, AddonEntry& out) const;
    bool FindSetting(std::u16string_view key, tagSETTING_DATA& out) const;
    /// Inserts or replaces the record of the lower-cased key.
    void StoreSetting(std::u16string_view key, const tagSETTING_DATA& record);
    /// Writes the record of the lower-cased key through the store; false when absent.
    bool SaveSetting(std::u16string_view key);
    /// Reads the game section with `defaults` as fall-back and stores it.
    bool LoadSettingWithDefaults(std::u16string_view key, const tagSETTING_DATA& defaults);
    /// Keys of every game that has both an addon entry and a record, with their titles.
    std::vector<std::pair<std::u16string, std::u16string>> Games() const;

    bool LoadUserMotions();
    bool SaveUserMotion(int index, bool all);
    /// First user motion of game `key` for vehicle `vehicle` (exact comparison). False for an
    /// empty vehicle name; otherwise true with `index` -1 when none matches.
    bool FindUserMotion(std::u16string_view key, std::u16string_view vehicle, int& index,
                        tagUSER_MOTION_DATA* entry) const;
    /// Number of user motions.
    int UserMotionCount() const;
    /// Copies user motion `index`; false when out of range.
    bool GetUserMotion(int index, tagUSER_MOTION_DATA& out) const;
    /// Replaces the three motion groups of user motion `index`; false when out of range.
    bool SetUserMotionGroups(int index, const BodySetting& body, const ChairSetting& chair,
                             const BodyBaseSetting& base);
    /// Replaces the whole list (user-motion dialogs).
    void SetUserMotions(std::vector<tagUSER_MOTION_DATA> list);

    /// The communication settings as stored (what the dialogs show and save).
    void SetComSetting(const ComSetting& com);
    ComSetting GetComSetting() const;
    /// Which field-bus drivers loaded (both, until told otherwise).
    void SetFieldBusDrivers(FieldBusDrivers drivers);
    /// The communication settings the next run starts with: the stored ones, with a field bus
    /// whose driver did not load replaced by the serial port.
    ComSetting GetRunComSetting() const;
    /// The main switches.
    void SetMainFlags(const MainFlags& flags);
    MainFlags GetMainFlags() const;

    /// Sets the current game and marks it valid.
    void SetCurrentGame(const VehicleInfo& info);
    /// Copies the current game; false while none was set.
    bool GetCurrentGame(VehicleInfo& out) const;

    /// 1 when a running process has the lower-cased executable name `key`.
    static bool IsProcessRunning(std::u16string_view key);
    /// First process (in listing order) whose lower-cased name is a key of both tables.
    bool FindGameByProcess(GameMatch& out) const;
    /// Kinds 1..4, each n from 99 down to 0: the first existing game-source name that is a key
    /// of both tables.
    bool FindGameBySharedMemory(GameMatch& out) const;

  private:
    bool LookupLocked(const std::u16string& key, GameMatch& out) const;
    /// Places in the game-source search order of the names both tables hold, in that order.
    std::vector<int> ListedGameSources() const;

    mutable std::mutex mutex_;
    std::mutex fileMutex_;  ///< taken before mutex_, never the other way round
    std::unordered_map<std::u16string, AddonEntry> addons_;
    std::unordered_map<std::u16string, tagSETTING_DATA> settings_;
    std::vector<tagUSER_MOTION_DATA> userMotions_;
    ComSetting com_{};
    FieldBusDrivers drivers_;
    MainFlags flags_{};
    VehicleInfo current_{};
    bool currentValid_ = false;
    SettingsStore* store_ = nullptr;
};

}  // namespace core
