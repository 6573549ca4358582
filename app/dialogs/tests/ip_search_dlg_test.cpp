// The IP search dialog over the real engine's search thread, against board simulators and a
// responder that keeps answering, all on loopback (broadcasts go to 127.255.255.255).
#include "ip_search_dlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "com_setting_dlg.h"
#include "core/ormcs_engine.h"
#include "discoverable_board.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using board_sim_testing::DiscoverableBoard;
using testing::App;

/// Turns the event loop until `done` holds, at most `rounds` times (about 2 ms each).
bool Until(const std::function<bool()>& done, int rounds = 5000) {
    // Each round handles pending events before testing done, so queued rows count. One last test
    // after the loop catches a result that arrived during the final sleep.
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        if (done())
            return true;
        platform::SleepMs(2);
    }
    return done();
}

/// Answers every search request with a burst of `burst` replies (TCP port 0xEB11, version
/// "105"), so answers are still arriving while a test closes the dialog.
class ChattyBoard {
  public:
    explicit ChattyBoard(int burst) : burst_(burst) {
        // Binding port 0 lets the system pick a free port, which LocalPort reads back; the thread
        // starts last, after socket_ and port_ are set.
        socket_ = platform::Socket::Udp();
        socket_.SetReuseAddress();
        socket_.Bind(platform::kAnyAddress, 0);
        port_ = socket_.LocalPort();
        thread_ = std::thread([this] { Run(); });
    }
    ~ChattyBoard() {
        // stop_ is set before join; the timed wait in Run lets the loop see it even if no request
        // arrives.
        stop_ = true;
        thread_.join();
    }
    ChattyBoard(const ChattyBoard&) = delete;
    ChattyBoard& operator=(const ChattyBoard&) = delete;

    int port() const { return port_; }
    int requests() const { return requests_; }

  private:
    void Run() {
        static const std::uint8_t kReply[] = {0x02, 'z', 'o', '1', '0', '5',
                                              'E',  'B', '1', '1', 0x03};
        while (!stop_) {
            if (socket_.WaitReadable(20) != 1)
                continue;
            std::uint8_t request[64];
            in_addr_t from = 0;
            std::uint16_t fromPort = 0;
            // Only three-byte datagrams count as requests.
            if (socket_.ReceiveFrom(request, sizeof request, &from, &fromPort) != 3)
                continue;
            ++requests_;
            // The burst stops early once stop_ is set.
            for (int i = 0; i < burst_ && !stop_; ++i) {
                socket_.SendTo(kReply, sizeof kReply, from, fromPort);
                if (i % 64 == 63)
                    platform::SleepMs(1);  // spread the burst over the dialog's lifetime
            }
        }
    }

    const int burst_;
    platform::Socket socket_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Atomic because the test thread reads requests_ and sets stop_ while Run is going.
    std::atomic<int> requests_{0};
    std::thread thread_;
};

class IpSearchDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }

    static QTreeWidget* List(QWidget& dlg) {
        return dlg.findChild<QTreeWidget*>(QStringLiteral("idc1240"));
    }
    static QPushButton* Button(QWidget& dlg, int id) {
        return dlg.findChild<QPushButton*>(QStringLiteral("idc%1").arg(id));
    }

    core::OrmcsEngine engine_;
};

TEST_F(IpSearchDlgTest, TwoBoardsAreListedUpdateEmptiesTheListAndOkTakesTheChosenOne) {
    DiscoverableBoard first("601", 0);
    ASSERT_TRUE(first.ok());
    // The second simulator is given the first's UDP port. The search below goes only to that port,
    // yet it expects both boards.
    DiscoverableBoard second("602", first.udpPort());
    ASSERT_TRUE(second.ok());

    CDlgIPSearch dlg(nullptr, &engine_, first.udpPort());
    dlg.show();
    QTreeWidget* list = List(dlg);
    ASSERT_NE(list, nullptr);
    // OK stays off until a row is selected.
    EXPECT_FALSE(Button(dlg, 1)->isEnabled());
    ASSERT_TRUE(Until([&] { return dlg.RowCount() >= 2; }));
    // There are exactly two rows once two have arrived, so no board is listed twice.
    EXPECT_EQ(dlg.RowCount(), 2);
    // A set is used because the order in which the two answers arrive is not fixed.
    std::set<std::pair<QString, QString>> rows;
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->text(0), QStringLiteral("127.0.0.1"));
        rows.emplace(item->text(1), item->text(2));
    }
    const std::set<std::pair<QString, QString>> want = {
        {QString::number(first.tcpPort()), QStringLiteral("601")},
        {QString::number(second.tcpPort()), QStringLiteral("602")}};
    EXPECT_EQ(rows, want);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("IP"));

    // Update: the list empties at once, OK goes off, and the new search lists both again.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(Button(dlg, 1)->isEnabled());
    QTest::mouseClick(Button(dlg, 1239), Qt::LeftButton);
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_FALSE(Button(dlg, 1)->isEnabled());
    ASSERT_TRUE(Until([&] { return dlg.RowCount() >= 2; }));

    QTreeWidgetItem* chosen = list->topLevelItem(1);
    list->setCurrentItem(chosen);
    QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Result().address, (127u << 24) | 1u);
    EXPECT_EQ(QString::number(dlg.Result().tcpPort), chosen->text(1));
    // The version is compared as its first three bytes, read as Latin-1.
    EXPECT_EQ(QString::fromLatin1(dlg.Result().board.version, 3), chosen->text(2));
    EXPECT_EQ(dlg.Result().board.valid, 1);
}

// Closing, Update and destruction while answers keep arriving: after the close no row is
// added any more, and nothing is touched after it is freed (the sanitizer build checks that).
TEST_F(IpSearchDlgTest, ClosingWhileAnswersStillArrive) {
    // 2000 replies per request keep answers coming. The rounds cycle by round % 3 through a plain
    // close, an Update followed by a close, and destruction while still searching.
    ChattyBoard board(2000);
    for (int round = 0; round < 12; ++round) {
        auto dlg = std::make_unique<CDlgIPSearch>(nullptr, &engine_, board.port());
        dlg->show();
        ASSERT_TRUE(Until([&] { return dlg->RowCount() > 0; })) << round;
        if (round % 3 == 1) {
            QTest::mouseClick(Button(*dlg, 1239), Qt::LeftButton);
            EXPECT_EQ(dlg->RowCount(), 0);
        }
        if (round % 3 != 2) {
            dlg->reject();
            const int rows = dlg->RowCount();
            // A condition that never holds makes Until a plain wait of 20 rounds, which gives
            // already queued answers time to be handled.
            Until([] { return false; }, 20);
            EXPECT_EQ(dlg->RowCount(), rows) << "a row arrived after the search was closed";
        }
        // Even under the flood, the list must not grow past kMaxIpSearchRows.
        EXPECT_LE(dlg->RowCount(), kMaxIpSearchRows);
        dlg.reset();  // round % 3 == 2: destroyed while still searching
        QApplication::processEvents();
    }
    // Each round's search reached the board at least once.
    EXPECT_GE(board.requests(), 12);
}

TEST_F(IpSearchDlgTest, NoEngineOrNoAnswerLeavesTheListEmptyAndOkOff) {
    // A burst of 0 means requests are counted but never answered. The loop runs once with no
    // engine and once with the real one.
    ChattyBoard silent(0);
    for (core::ProgramEngineApi* engine : {static_cast<core::ProgramEngineApi*>(nullptr),
                                           static_cast<core::ProgramEngineApi*>(&engine_)}) {
        CDlgIPSearch dlg(nullptr, engine, silent.port());
        dlg.show();
        Until([] { return false; }, 50);
        EXPECT_EQ(dlg.RowCount(), 0);
        EXPECT_FALSE(Button(dlg, 1)->isEnabled());
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "OK without a row does nothing";
    }
}

// The communication dialog's search button: the chosen board fills the address and port.
TEST_F(IpSearchDlgTest, ChosenBoardFillsTheCommunicationDialog) {
    DiscoverableBoard board("612", 0);
    ASSERT_TRUE(board.ok());
    ComSetting target{};
    // TCP mode is set with auto search off and a different address and port, so the filled values
    // can only come from the search.
    target.TYPE = 1;
    target.TCP_AUTO_SEARCH = 0;
    target.TCP_IP = 0x0A000001;
    target.TCP_PORT = 1;
    // The target's UDP_PORT is the simulator's port.
    target.UDP_PORT = board.udpPort();
    CComSettingDlg com(nullptr, target, &engine_);
    com.show();
    bool chose = false;
    // This step fires inside the exec() of the search dialog that clicking 1238 opens. It waits
    // there for an answer and picks it with OK, and only then does that click return.
    QTimer::singleShot(0, [&] {
        auto* search = dynamic_cast<CDlgIPSearch*>(QApplication::activeModalWidget());
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(Until([&] { return search->RowCount() >= 1; }));
        QTreeWidget* list = List(*search);
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(Button(*search, 1), Qt::LeftButton);
        chose = true;
    });
    QTest::mouseClick(Button(com, 1238), Qt::LeftButton);
    ASSERT_TRUE(chose);
    EXPECT_EQ(com.findChild<QLineEdit*>(QStringLiteral("idc1247"))->text(),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(com.findChild<QLineEdit*>(QStringLiteral("idc1234"))->text(),
              QString::number(board.tcpPort()));
    QTest::mouseClick(Button(com, 1), Qt::LeftButton);
    ASSERT_EQ(com.result(), QDialog::Accepted);
    EXPECT_EQ(target.TCP_IP, (127u << 24) | 1u);
    EXPECT_EQ(target.TCP_PORT, board.tcpPort());
}

}  // namespace
}  // namespace dialogs
