// The instance socket: a second start's request reaches the first, unknown or endless input is
// dropped without blocking, and only the owner may connect.
#include "instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <vector>
#include "platform/local_line.h"

namespace rigwin {
namespace {

namespace fs = std::filesystem;

class QtCore final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "instance_channel_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QCoreApplication> app_;
};
const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtCore);

// A raw client: connects and sends `bytes`, keeping the connection open until destroyed.
class RawClient {
  public:
    RawClient(const fs::path& path, const std::string& bytes) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (connected_ && !bytes.empty()) [[maybe_unused]]
            auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

class InstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rig_channel_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = dir_ / "test.sock";
    }
    void TearDown() override {
        channel_.reset();
        fs::remove_all(dir_);
    }
    void Listen() {
        channel_ =
            std::make_unique<InstanceChannel>([this](LocalCommand c) { received_.push_back(c); });
        ASSERT_TRUE(channel_->Listen(QString::fromStdString(path_.string())));
    }

    fs::path dir_, path_;
    std::unique_ptr<InstanceChannel> channel_;
    std::vector<LocalCommand> received_;
};

TEST_F(InstanceChannelTest, SecondStartAsksTheFirstToShowItself) {
    Listen();
    bool asked = false;
    // The second start blocks in its own process; here it runs on a thread while the first
    // copy's event loop keeps going.
    std::thread second(
        [&] { asked = InstanceChannel::AskToShow(QString::fromStdString(path_), 5000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.empty(); }, 10000));
    second.join();
    EXPECT_TRUE(asked);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], LocalCommand::kShow);
}

TEST_F(InstanceChannelTest, SocketIsOwnerOnlyAndAStaleFileIsReplaced) {
    // A copy that died leaves its socket file behind; the next holder of the lock takes over.
    { RawClient none(path_, ""); }
    std::FILE* f = std::fopen(path_.c_str(), "w");
    std::fclose(f);
    Listen();
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

// The line remote_client sends (platform::SendLocalLine) reaches the channel; nobody listening
// is a failure, not a wait.
TEST_F(InstanceChannelTest, StopAndResumeFromAnotherProgram) {
    EXPECT_FALSE(platform::SendLocalLine(path_, "stop", 500));
    Listen();
    ASSERT_TRUE(platform::SendLocalLine(path_, "stop", 2000));
    ASSERT_TRUE(platform::SendLocalLine(path_, "resume", 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received_.size() == 2; }, 10000));
    // Two connections: either may be read first.
    EXPECT_EQ(std::count(received_.begin(), received_.end(), LocalCommand::kStop), 1);
    EXPECT_EQ(std::count(received_.begin(), received_.end(), LocalCommand::kResume), 1);
}

TEST_F(InstanceChannelTest, UnknownSilentAndOverlongInputIsIgnoredWithoutBlocking) {
    Listen();
    RawClient silent(path_, "");                                  // never sends a line
    RawClient partial(path_, "sho");                              // never finishes its line
    RawClient unknown(path_, "reboot\n");                         // not a command
    RawClient shouting(path_, "SHOW\n");                          // commands are exact
    RawClient flood(path_, std::string(4096, 'x') + "\nshow\n");  // longer than any command
    RawClient management(path_, "management\n");
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.empty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], LocalCommand::kManagement);

    // With those peers still connected, a real request gets through at once.
    RawClient show(path_, "show\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return received_.size() == 2; }, 10000));
    EXPECT_EQ(received_.back(), LocalCommand::kShow);
}

// Only the owner may ask: even where the socket file's mode lets another user connect, their
// request is dropped (the kernel's peer credentials tell who connected).
TEST_F(InstanceChannelTest, AnotherUsersRequestIsDroppedEvenWhenTheSocketLetsThemIn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user";
    Listen();
    fs::permissions(dir_, fs::perms::all, fs::perm_options::replace);
    ASSERT_EQ(::chmod(path_.c_str(), 0777), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody))
            ::_exit(100);
        RawClient stop(path_, "stop\n");
        ::_exit(stop.connected() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got in";
    // Our own request, sent after theirs, is taken; theirs never is.
    ASSERT_TRUE(platform::SendLocalLine(path_, "resume", 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.empty(); }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(std::count(received_.begin(), received_.end(), LocalCommand::kStop), 0);
    EXPECT_EQ(received_, std::vector<LocalCommand>{LocalCommand::kResume});
}

TEST(LocalCommandTest, OnlyTheDocumentedWordsAreCommands) {
    EXPECT_EQ(ParseLocalCommand("show"), LocalCommand::kShow);
    EXPECT_EQ(ParseLocalCommand("management"), LocalCommand::kManagement);
    EXPECT_EQ(ParseLocalCommand("stop"), LocalCommand::kStop);
    EXPECT_EQ(ParseLocalCommand("resume"), LocalCommand::kResume);
    EXPECT_EQ(ParseLocalCommand("park"), LocalCommand::kPark);
    for (const char* other :
         {"", "Show", "show ", " show", "showx", "management\r", "quit", "STOP", "stop now"})
        EXPECT_EQ(ParseLocalCommand(other), LocalCommand::kNone) << other;
    // The test move names its axis, 1 to 8, as one digit.
    int axis = -1;
    EXPECT_EQ(ParseLocalCommand("test-move 3", &axis), LocalCommand::kTestMove);
    EXPECT_EQ(axis, 3);
    EXPECT_EQ(ParseLocalCommand("test-move 8", &axis), LocalCommand::kTestMove);
    EXPECT_EQ(axis, 8);
    for (const char* bad : {"test-move", "test-move ", "test-move 0", "test-move 9", "test-move 12",
                            "test-move  3", "test-move 3 ", "test-move x"}) {
        EXPECT_EQ(ParseLocalCommand(bad, &axis), LocalCommand::kNone) << bad;
        EXPECT_EQ(axis, 0) << bad;
    }
}

// remote_client's "test-move N" line reaches a handler that takes the axis.
TEST_F(InstanceChannelTest, TestMoveCarriesItsAxis) {
    std::vector<std::pair<LocalCommand, int>> got;
    channel_ = std::make_unique<InstanceChannel>(
        [&got](LocalCommand c, int argument) { got.emplace_back(c, argument); });
    ASSERT_TRUE(channel_->Listen(QString::fromStdString(path_.string())));
    ASSERT_TRUE(platform::SendLocalLine(path_, "test-move 5", 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 10000));
    EXPECT_EQ(got[0].first, LocalCommand::kTestMove);
    EXPECT_EQ(got[0].second, 5);
}

}  // namespace
}  // namespace rigwin
