// The communication setting dialog with its real widgets, over the real engine library; the
// field-bus drivers are the substitutes built beside it, loaded or not.
#include "com_setting_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/ormcs_engine.h"
#include "platform/text.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using testing::App;
using testing::MessageLog;

/// A record whose every byte the dialog does not own is 0x5A, so a stray write shows.
ComSetting Stored() {
    // Stored TYPE 0 opens on Serial with port 3, both automatic searches on, EtherCAT slave check
    // off and safe mode on.
    ComSetting s;
    std::memset(&s, 0x5A, sizeof s);
    s.TYPE = 0;
    s.PORT = 3;
    s.TCP_AUTO_SEARCH = 1;
    s.TCP_IP = 0xC0A8000A;
    s.TCP_PORT = 60177;
    s.ECAT_AUTO_SEARCH = 1;
    // Loaded records hold zeros behind the name; OK clears that tail.
    std::memset(s.ECAT_DEVICE_NAME, 0, sizeof s.ECAT_DEVICE_NAME);
    platform::CopyToFixed(s.ECAT_DEVICE_NAME, u"eth0");
    s.ECAT_CHECK_SLAVE = 0;
    s.ECAT_SLAVE_CNT = 4;
    s.ECAT_SAFE_MODE = 1;
    s.MNET_LINE_NO = 1;
    s.MNET_CHECK_SLAVE = 0;
    s.MNET_SLAVE_CNT = 2;
    return s;
}

// All tests share one engine; TearDown frees both drivers so the next test starts with neither
// loaded.
class ComSettingDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    void TearDown() override {
        engine_.FreeLibECat();
        engine_.FreeLibMNet();
    }

    // ASSERT_EQ here returns only from LoadDrivers, so a failed load is recorded but the test
    // keeps running.
    void LoadDrivers(bool ecat, bool mnet) {
        if (ecat) {
            ASSERT_EQ(engine_.LoadLibECat(), 1) << "substitute EtherCAT driver beside the engine";
        }
        if (mnet) {
            ASSERT_EQ(engine_.LoadLibMNet(), 1) << "substitute Motionnet driver beside the engine";
        }
    }

    // The message sink sends every text the dialog would show to log_, so tests read log_.texts
    // instead of handling a modal box.
    std::unique_ptr<CComSettingDlg> Open(ComSetting& target) {
        auto dlg = std::make_unique<CComSettingDlg>(nullptr, target, &engine_);
        dlg->SetMessageSink(log_.Sink());
        // Shown and laid out, so clicks land on the buttons' hit areas.
        dlg->show();
        return dlg;
    }

    // A missing widget adds a failure naming its id but still returns null.
    template <class W>
    static W* Find(QWidget& dlg, int id) {
        W* w = dlg.findChild<W*>(QStringLiteral("idc%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    /// Clicks near the left edge: check boxes as wide as their column take clicks only on their
    /// box and text.
    static void Click(QWidget& dlg, int id) {
        QAbstractButton* button = Find<QAbstractButton>(dlg, id);
        // x = 8 keeps the click on the box or its text at mid-height.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    static void SetText(QWidget& dlg, int id, const QString& text) {
        auto* edit = Find<QLineEdit>(dlg, id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    core::OrmcsEngine engine_;
    MessageLog log_;
};

// TYPE 7 is out of range and opens on the Serial radio idc1230; every case shows port item 3 out
// of 256 and the stored address, port, name and counts as text.
TEST_F(ComSettingDlgTest, OpensOnTheStoredRecord) {
    LoadDrivers(true, true);
    struct Case {
        std::int32_t type;
        int radio;
    };
    for (const Case c :
         {Case{0, 1230}, Case{1, 1231}, Case{2, 1232}, Case{3, 1233}, Case{7, 1230}}) {
        ComSetting target = Stored();
        target.TYPE = c.type;
        auto dlg = Open(target);
        for (int id : {1230, 1231, 1232, 1233})
            EXPECT_EQ(Find<QRadioButton>(*dlg, id)->isChecked(), id == c.radio) << c.type << id;
        EXPECT_EQ(Find<QComboBox>(*dlg, 1037)->currentIndex(), 3);
        EXPECT_TRUE(Find<QComboBox>(*dlg, 1037)->currentText().startsWith(QStringLiteral("COM3")));
        EXPECT_EQ(Find<QComboBox>(*dlg, 1037)->count(), 256);
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1247)->text(), QStringLiteral("192.168.0.10"));
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1234)->text(), QStringLiteral("60177"));
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1235)->text(), QStringLiteral("eth0"));
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1240)->text(), QStringLiteral("4"));
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1251)->text(), QStringLiteral("1"));
        EXPECT_EQ(Find<QLineEdit>(*dlg, 1250)->text(), QStringLiteral("2"));
        EXPECT_TRUE(Find<QCheckBox>(*dlg, 1242)->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(*dlg, 1244)->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(*dlg, 1243)->isChecked());
    }
    // Stored port 0 selects the automatic search item.
    ComSetting auto0 = Stored();
    auto0.PORT = 0;
    auto dlg = Open(auto0);
    EXPECT_EQ(Find<QComboBox>(*dlg, 1037)->currentText(), QStringLiteral("----Auto search----"));
}

// OK writes the transport, port, boxes, address and numbers and nothing else; Cancel nothing.
TEST_F(ComSettingDlgTest, OkWritesExactlyItsFieldsAndCancelNothing) {
    LoadDrivers(true, true);
    ComSetting target = Stored();
    const ComSetting before = target;
    {
        // This first dialog is left with Cancel (idc2) and destroyed at the closing brace, and the
        // record must be unchanged.
        auto dlg = Open(target);
        Click(*dlg, 1231);
        Click(*dlg, 1242);
        SetText(*dlg, 1247, QStringLiteral("10.0.0.7"));
        SetText(*dlg, 1234, QStringLiteral("5000"));
        Click(*dlg, 2);
        EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    }
    auto dlg = Open(target);
    Click(*dlg, 1231);
    // The stored TCP automatic search is on, so this click turns it off and enables the address
    // and port edits.
    Click(*dlg, 1242);  // manual address
    SetText(*dlg, 1247, QStringLiteral("10.0.0.7"));
    SetText(*dlg, 1234, QStringLiteral("5000"));
    Find<QComboBox>(*dlg, 1037)->setCurrentIndex(9);
    Click(*dlg, 1249);  // disabled with Motionnet not chosen: no change
    Click(*dlg, 1);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    ComSetting expected = before;
    expected.TYPE = 1;
    expected.PORT = 9;
    expected.TCP_AUTO_SEARCH = 0;
    expected.TCP_IP = 0x0A000007;
    expected.TCP_PORT = 5000;
    EXPECT_EQ(std::memcmp(&target, &expected, sizeof target), 0);
    EXPECT_TRUE(log_.texts.empty());
}

// Starting on Serial, the steps walk each transport: the TCP address edits follow the automatic
// search box through two toggles, the EtherCAT name and count edits open only after idc1245 and
// idc1243 are clicked, and the Motionnet slave count opens only after idc1249.
TEST_F(ComSettingDlgTest, EnablingFollowsTransportAndBoxes) {
    LoadDrivers(true, true);
    ComSetting target = Stored();
    auto dlg = Open(target);
    auto enabled = [&](int id) { return Find<QWidget>(*dlg, id)->isEnabled(); };
    EXPECT_TRUE(enabled(1037));
    EXPECT_FALSE(enabled(1242));
    Click(*dlg, 1231);
    EXPECT_FALSE(enabled(1037));
    EXPECT_TRUE(enabled(1242));
    // Automatic search checked: no address, port or search button.
    for (int id : {1247, 1234, 1238})
        EXPECT_FALSE(enabled(id)) << id;
    Click(*dlg, 1242);
    for (int id : {1247, 1234, 1238})
        EXPECT_TRUE(enabled(id)) << id;
    Click(*dlg, 1242);
    for (int id : {1247, 1234, 1238})
        EXPECT_FALSE(enabled(id)) << id;

    Click(*dlg, 1232);
    for (int id : {1243, 1244, 1245})
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : {1235, 1239, 1240, 1242})
        EXPECT_FALSE(enabled(id)) << id;
    Click(*dlg, 1245);
    Click(*dlg, 1243);
    for (int id : {1235, 1200, 1239, 1240})
        EXPECT_TRUE(enabled(id)) << id;

    Click(*dlg, 1233);
    for (int id : {1251, 1249})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(1250));
    EXPECT_FALSE(enabled(1235));
    Click(*dlg, 1249);
    EXPECT_TRUE(enabled(1250));
}

TEST_F(ComSettingDlgTest, MissingDriversDisableTheirTransportsAndSaySo) {
    struct Case {
        bool ecat, mnet;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // Both drivers are freed first so each case loads exactly the drivers it names.
        engine_.FreeLibECat();
        engine_.FreeLibMNet();
        LoadDrivers(c.ecat, c.mnet);
        ComSetting target = Stored();
        target.TYPE = 2;
        const ComSetting before = target;
        auto dlg = Open(target);
        // The stored EtherCAT type stays checked even when its radio is disabled.
        EXPECT_TRUE(Find<QRadioButton>(*dlg, 1232)->isChecked()) << "stored type stays chosen";
        EXPECT_EQ(Find<QRadioButton>(*dlg, 1232)->isEnabled(), c.ecat);
        EXPECT_EQ(Find<QRadioButton>(*dlg, 1233)->isEnabled(), c.mnet);
        // The notice label is hidden exactly when its driver is loaded.
        EXPECT_EQ(Find<QLabel>(*dlg, 1246)->isHidden(), c.ecat);
        EXPECT_EQ(Find<QLabel>(*dlg, 1252)->isHidden(), c.mnet);
        EXPECT_EQ(Find<QLabel>(*dlg, 1246)->text(), QStringLiteral("Can not be use."));
        for (int id : {1243, 1244, 1245})
            EXPECT_EQ(Find<QWidget>(*dlg, id)->isEnabled(), c.ecat) << id;
        // OK keeps the stored type and values: nothing else could be changed.
        Click(*dlg, 1);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    }
}

// Each case picks a transport, clicks the boxes that enable the edit, enters bad text and expects
// a message containing the given range or word.
TEST_F(ComSettingDlgTest, OutOfRangeValuesKeepTheDialogOpenAndWriteNothing) {
    LoadDrivers(true, true);
    struct Case {
        int radio;
        std::vector<int> clicks;
        int edit;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {1231, {1242}, 1234, "65536", "65535"},
        {1231, {1242}, 1234, "-1", "65535"},
        {1231, {1242}, 1247, "192.168.0.256", "IP address"},
        {1231, {1242}, 1247, "", "IP address"},
        {1232, {1243}, 1240, "21", "20"},
        {1233, {}, 1251, "3", "2"},
        {1233, {1249}, 1250, "x", "20"},
    };
    for (const Case& c : cases) {
        ComSetting target = Stored();
        const ComSetting before = target;
        auto dlg = Open(target);
        Click(*dlg, c.radio);
        for (int id : c.clicks)
            Click(*dlg, id);
        SetText(*dlg, c.edit, QString::fromLatin1(c.text));
        // The log is cleared so only the message from this OK is counted.
        log_.texts.clear();
        Click(*dlg, 1);
        // A refused OK leaves the dialog open, logs one message, moves focus to the bad edit and
        // leaves the record unchanged.
        EXPECT_TRUE(dlg->isVisible()) << c.text;
        ASSERT_EQ(log_.texts.size(), 1u) << c.text;
        EXPECT_TRUE(log_.texts[0].contains(QString::fromLatin1(c.says)))
            << log_.texts[0].toStdString();
        EXPECT_EQ(dlg->focusWidget(), Find<QWidget>(*dlg, c.edit)) << c.text;
        EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0) << c.text;
    }
}

// No drivers are loaded, so the stored Serial transport and its port combo are used.
TEST_F(ComSettingDlgTest, TypedPortTextSelectsItsItemOrNothing) {
    ComSetting target = Stored();
    const ComSetting before = target;
    auto dlg = Open(target);
    auto* combo = Find<QComboBox>(*dlg, 1037);
    // Text that names no item: OK does nothing, not even a message.
    combo->setEditText(QStringLiteral("COM999"));
    Click(*dlg, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(log_.texts.empty());
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    // An item's text typed in full selects that item.
    combo->setEditText(combo->itemText(12));
    Click(*dlg, 1);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(target.PORT, 12);
}

TEST_F(ComSettingDlgTest, DeviceNameLongerThanTheFieldIsRefusedNotCut) {
    LoadDrivers(true, false);
    ComSetting target = Stored();
    const ComSetting before = target;
    auto dlg = Open(target);
    Click(*dlg, 1232);
    // Clicking idc1245 turns off EtherCAT automatic search, enabling the name edit;
    // ECAT_AUTO_SEARCH ends as 0.
    Click(*dlg, 1245);
    // 260 characters is refused whole, while 259 below is accepted and written uncut.
    Find<QLineEdit>(*dlg, 1235)->setText(QString(260, QLatin1Char('n')));
    Click(*dlg, 1);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(log_.texts.size(), 1u);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    Find<QLineEdit>(*dlg, 1235)->setText(QString(259, QLatin1Char('n')));
    Click(*dlg, 1);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(std::u16string(target.ECAT_DEVICE_NAME), std::u16string(259, u'n'));
    EXPECT_EQ(target.TYPE, 2);
    EXPECT_EQ(target.ECAT_AUTO_SEARCH, 0);
}

}  // namespace
}  // namespace dialogs
