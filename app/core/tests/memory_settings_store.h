// A settings store in memory, for tests that do not look at the INI files.
#pragma once

#include <map>
#include <string>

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
    int gameSaves = 0;
    int motionSaves = 0;
};

}  // namespace core
