// The adapter search dialog over the real engine and the substitute EtherCAT driver, whose
// adapter list a test sets through its environment before loading it.
#include "adapter_search_dlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "com_setting_dlg.h"
#include "core/ormcs_engine.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using testing::App;

class AdapterSearchDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    void TearDown() override {
        engine_.FreeLibECat();
        ::unsetenv("ORMDRV_SOEM_ADAPTERS");
    }

    /// Loads the substitute driver with `adapters` ("name=description;...").
    void LoadDriver(const char* adapters) {
        ::setenv("ORMDRV_SOEM_ADAPTERS", adapters, 1);
        // ASSERT_EQ inside a void helper returns only from LoadDriver, so a failed load is
        // recorded but the calling test keeps running with no driver loaded.
        ASSERT_EQ(engine_.LoadLibECat(), 1) << "substitute EtherCAT driver beside the engine";
    }

    // Each lookup goes by the object name "idc" plus a number and gives null when no child has
    // that name.
    static QTreeWidget* List(QWidget& dlg) {
        return dlg.findChild<QTreeWidget*>(QStringLiteral("idc1243"));
    }
    static QPushButton* Button(QWidget& dlg, int id) {
        return dlg.findChild<QPushButton*>(QStringLiteral("idc%1").arg(id));
    }

    core::OrmcsEngine engine_;
};

// The two ';'-separated pairs become two rows, with the name in column 0 and the description in
// column 1, in the driver's order.
TEST_F(AdapterSearchDlgTest, ListsTheDriversAdaptersAndOkTakesTheChosenName) {
    LoadDriver("eth0=Onboard Ethernet;enp3s0=PCIe card");
    CDlgAdapterSearch dlg(nullptr, &engine_);
    dlg.show();
    QTreeWidget* list = List(dlg);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(dlg.RowCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("eth0"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Onboard Ethernet"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("enp3s0"));
    // OK (idc1) stays disabled until a row is current.
    EXPECT_FALSE(Button(dlg, 1)->isEnabled());

    // Update asks the driver again from the start: the same two rows, not four.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(Button(dlg, 1)->isEnabled());
    // Clicking Update refills the list and drops the current row, so OK is disabled again
    // afterwards.
    QTest::mouseClick(Button(dlg, 1239), Qt::LeftButton);
    EXPECT_EQ(dlg.RowCount(), 2);
    EXPECT_FALSE(Button(dlg, 1)->isEnabled());

    list->setCurrentItem(list->topLevelItem(1));
    QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
    // result() is QDialog's accept code, while Result() is the dialog's chosen adapter name.
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Result(), u"enp3s0");
}

// The three cases are an empty list string (driver loaded, no adapters), a null list (LoadDriver
// skipped, no driver) and a null engine pointer; each must show no rows and refuse to be accepted.
TEST_F(AdapterSearchDlgTest, NoAdapterNoDriverOrNoEngineLeavesTheListEmpty) {
    struct Case {
        const char* name;
        const char* adapters;  ///< null: no driver loaded
        bool engine;
    };
    for (const Case c : {Case{"driver lists none", "", true}, Case{"no driver", nullptr, true},
                         Case{"no engine", nullptr, false}}) {
        // Freeing at the start of each case keeps a driver loaded by an earlier case out of the
        // next one.
        engine_.FreeLibECat();
        if (c.adapters != nullptr)
            LoadDriver(c.adapters);
        CDlgAdapterSearch dlg(nullptr, c.engine ? &engine_ : nullptr);
        dlg.show();
        EXPECT_EQ(dlg.RowCount(), 0) << c.name;
        EXPECT_FALSE(Button(dlg, 1)->isEnabled()) << c.name;
        // accept() is called directly, not through the disabled OK button, so the check shows the
        // dialog itself refuses when nothing is chosen.
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
    }
}

TEST_F(AdapterSearchDlgTest, ChosenAdapterFillsTheDeviceName) {
    LoadDriver("sim0=Substitute;sim1=Second");
    ComSetting target{};
    target.TYPE = 2;
    target.ECAT_AUTO_SEARCH = 0;
    CComSettingDlg com(nullptr, target, &engine_);
    com.show();
    bool chose = false;
    // singleShot(0) queues the lambda, which then finds the search dialog as the active modal
    // widget; the click on idc1239 below returns only after that dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* search = dynamic_cast<CDlgAdapterSearch*>(QApplication::activeModalWidget());
        ASSERT_NE(search, nullptr);
        QTreeWidget* list = List(*search);
        list->setCurrentItem(list->topLevelItem(1));
        QTest::mouseClick(Button(*search, 1), Qt::LeftButton);
        chose = true;
    });
    QTest::mouseClick(Button(com, 1239), Qt::LeftButton);
    // chose being true shows the queued lambda ran and picked the second row before the click
    // returned.
    ASSERT_TRUE(chose);
    EXPECT_EQ(com.findChild<QLineEdit*>(QStringLiteral("idc1235"))->text(), QStringLiteral("sim1"));
    QTest::mouseClick(Button(com, 1), Qt::LeftButton);
    ASSERT_EQ(com.result(), QDialog::Accepted);
    // After OK the caller's record holds the adapter picked in the search dialog.
    EXPECT_EQ(std::u16string(target.ECAT_DEVICE_NAME), u"sim1");
}

}  // namespace
}  // namespace dialogs
