#include "plugsetup/game_table.h"

namespace plugsetup {

const std::array<GameRecord, kGameCount>& GameTable() {
    // The Steam folder names are the games' own spellings on Steam (written for a file system
    // that ignores letter case); the scan matches them without regard to case.
    static constexpr std::array<GameRecord, kGameCount> kTable{{
        {0, u"rFactor", u"rFactor", u"plugins", false, u"plugin_rf1.dll", u""},
        {1, u"rFactor Demo", u"rFactor Demo", u"plugins", false, u"plugin_rf1.dll", u""},
        {2, u"rFactor2 (32bit)", u"rFactor 2", u"Bin32\\plugins", true, u"plugin_rf2.dll", u""},
        {3, u"rFactor2 (64bit)", u"rFactor 2", u"Bin64\\plugins", false, u"plugin_rf2_x64.dll",
         u""},
        {4, u"rFactor2 Demo (32bit)", u"rFactor 2 Demo", u"Bin32\\plugins", true, u"plugin_rf2.dll",
         u""},
        {5, u"rFactor2 Demo (64bit)", u"rFactor 2 Demo", u"Bin64\\plugins", false,
         u"plugin_rf2_x64.dll", u""},
        {6, u"GTR2", u"GTR 2 - FIA GT Racing Game", u"plugins", true, u"plugin_rf1.dll", u""},
        {7, u"AUTOMOBILISTA", u"Automobilista", u"plugins", false, u"plugin_rf1.dll", u""},
        {8, u"Euro Truck Simulator2 (32bit)", u"Euro Truck Simulator 2", u"bin\\win_x86\\plugins",
         true, u"plugin_uts2.dll", u""},
        {9, u"Euro Truck Simulator2 (64bit)", u"Euro Truck Simulator 2", u"bin\\win_x64\\plugins",
         true, u"plugin_uts2_x64.dll", u""},
        {10, u"Kart Racing Pro", u"Kart Racing pro", u"plugins", false, u"plugin_krp_x64.dll",
         u"plugin_krp_x64.dlo"},
        {11, u"American Truck Simulator (32bit)", u"American Truck Simulator",
         u"bin\\win_x86\\plugins", true, u"plugin_uts2.dll", u"plugin_ats.dll"},
        {12, u"American Truck Simulator (64bit)", u"American Truck Simulator",
         u"bin\\win_x64\\plugins", true, u"plugin_uts2_x64.dll", u"plugin_ats_x64.dll"},
        // Beyond the original thirteen: Kart Racing Pro's sibling loads its plug-ins from the
        // same "plugins" folder. The build makes a 32-bit and a 64-bit plug-in of one name (the
        // 64-bit one in Plugins/x64); each gets its own installed name, so the two rows never
        // overwrite each other, and the game loads the one of its own build.
        {13, u"MX Bikes (32bit)", u"MX Bikes", u"plugins", false, u"plugin_mxb.dlo", u""},
        {14, u"MX Bikes (64bit)", u"MX Bikes", u"plugins", false, u"x64/plugin_mxb.dlo",
         u"plugin_mxb_x64.dlo"},
    }};
    return kTable;
}

}  // namespace plugsetup
