// A settings store in memory, for tests that do not look at the INI files.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "core/settings_store.h"

namespace core {

class MemorySettingsStore final : public SettingsStore {
  public:
    bool LoadGameSetting(std::u16string_view key, const tagSETTING_DATA& defaults,
                         tagSETTING_DATA& out) override {
        auto it = games.find(std::u16string(key));
        out = it == games.end() ? defaults : it->second;
        return true;
    }
    bool SaveGameSetting(std::u16string_view key, const tagSETTING_DATA& record) override {
        // A slow disk: held until the test lets go (bounded, so a failing test cannot hang).
        for (int i = 0; holdSaves.load() && i < 10000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (failSaves.load())
            return false;
        games[std::u16string(key)] = record;
        ++gameSaves;
        return true;
    }
    bool LoadUserMotions(std::vector<tagUSER_MOTION_DATA>& out) override {
        out = motions;
        return true;
    }
    bool SaveUserMotion(int index, const std::vector<tagUSER_MOTION_DATA>& list,
                        bool all) override {
        if (failSaves.load())
            return false;
        if (all) {
            motions = list;
        } else if (index >= 0 && static_cast<size_t>(index) < list.size()) {
            if (motions.size() <= static_cast<size_t>(index))
                motions.resize(index + 1);
            motions[index] = list[index];
        }
        ++motionSaves;
        return true;
    }

    std::map<std::u16string, tagSETTING_DATA> games;
    std::vector<tagUSER_MOTION_DATA> motions;
    // Saves run on the saver's thread; the test thread reads these.
    std::atomic<int> gameSaves{0};
    std::atomic<int> motionSaves{0};
    std::atomic<bool> failSaves{false};  ///< every save fails, as with a read-only file
    std::atomic<bool> holdSaves{false};  ///< game saves wait while set (at most 10 s)
};

}  // namespace core
