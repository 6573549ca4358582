// The window's plain rules: title, tray tip, tray click, field-bus fault texts.
#include "window_rules.h"

#include <gtest/gtest.h>

#include <ormcs/actuator_setting.h>

namespace rigwin {
namespace {

// An empty version becomes "?", and the debug flag appends its marker; AboutText applies the same
// "?" rule.
TEST(WindowRulesTest, TitleCarriesTheVersionOrAQuestionMark) {
    EXPECT_EQ(WindowTitle("0.1.0", false), u"ORMIX Control v.0.1.0");
    EXPECT_EQ(WindowTitle("", false), u"ORMIX Control v.?");
    EXPECT_EQ(WindowTitle("0.1.0", true), u"ORMIX Control v.0.1.0【DEBUG】");
    EXPECT_EQ(WindowTitle("", true), u"ORMIX Control v.?【DEBUG】");
    EXPECT_EQ(AboutText(""), u"ORMIX Control バージョン:?");
}

// A 200-character tip is cut to 127 characters; a shorter one comes back unchanged.
TEST(WindowRulesTest, TrayTipIsCutTo127Characters) {
    EXPECT_EQ(TrayTip(std::u16string(200, u'x')).size(), 127u);
    EXPECT_EQ(TrayTip(u"short"), u"short");
}

// The first argument says whether the window is shown: shown minimises, hidden restores.
TEST(WindowRulesTest, TrayClickMinimisesOnlyAShownWindow) {
    EXPECT_EQ(TrayLeftClick(true, false), kShowMinimize);
    EXPECT_EQ(TrayLeftClick(false, false), kShowRestore);
    // Still hidden since start: whatever the window manager reports, show it.
    EXPECT_EQ(TrayLeftClick(true, true), kShowRestore);
}

// For EtherCAT an alarm appends slave and alarm number, so slave 2 and number 17 give "NG 2-17";
// an emergency replaces the whole text with "EMG". Motionnet looks only at its own emergency flag,
// so the EtherCAT alarm leaves its "NG" as it is.
TEST(WindowRulesTest, ConnectRowNamesFieldBusFaults) {
    FieldBusFaults f;
    EXPECT_EQ(ConnectFailedText(kComTypeEtherCat, u"NG", f), u"NG");
    f.ecatAlarm = true;
    f.ecatAlarmSlave = 2;
    f.ecatAlarmNumber = 17;
    EXPECT_EQ(ConnectFailedText(kComTypeEtherCat, u"NG", f), u"NG 2-17");
    f.ecatEmergency = true;
    EXPECT_EQ(ConnectFailedText(kComTypeEtherCat, u"NG", f), u"EMG");
    EXPECT_EQ(ConnectFailedText(kComTypeMotionnet, u"NG", f), u"NG");
    f.mnetEmergency = true;
    EXPECT_EQ(ConnectFailedText(kComTypeMotionnet, u"NG", f), u"EMG");
    EXPECT_EQ(ConnectFailedText(kComTypeTcp, u"NG", f), u"NG") << "serial and TCP ask nobody";
}

}  // namespace
}  // namespace rigwin
