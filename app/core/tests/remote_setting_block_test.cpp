#include "core/remote_setting_block.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/motion_limits.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"

namespace core {
namespace {

std::string UniqueName(const char* tag) {
    return std::string("Local\\rig_remote_test_") + tag + "_" + std::to_string(::getpid());
}

// Steps the injectable clock so session numbers and acknowledge times are predictable.
class ClockFixture : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(&clock_); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    platform::ManualClock clock_{1000};
};

using RemoteSettingBlockTest = ClockFixture;

RemoteSettingPayload SamplePayload(int32_t gear) {
    RemoteSettingPayload p{};
    std::memcpy(p.gameKey, u"acs.exe", 16);
    p.userMotionIndex = -1;
    p.body.BODY_AMSD_SPEED = 100;
    p.vehicleStatus.gear = gear;
    p.slipAngle = 0.25;
    p.game.GAME_SAMPLING = 10;
    return p;
}

// The block as another program sees it: raw bytes through a descriptor of its own.
class RawBlock {
  public:
    explicit RawBlock(const std::string& name) : shm_(platform::SharedMemory::OpenUnmapped(name)) {}
    bool ok() const { return shm_ != nullptr; }
    uint8_t Selector() const {
        uint8_t sel = 0;
        shm_->ReadAt(0, &sel, 1);
        return sel;
    }
    int32_t FrameLength() const {
        int32_t length = 0;
        shm_->ReadAt(4, &length, 4);
        return length;
    }
    void Write(size_t offset, const void* bytes, size_t n) {
        ASSERT_TRUE(shm_->WriteAt(offset, bytes, n));
    }
    /// A frame written without any lock, as a client that does not know the locks would.
    void WriteFrame(const RemoteSettingFrame& f) { ASSERT_TRUE(WriteNextFrame(*shm_, f)); }
    size_t Size() const { return shm_->CurrentSize(); }
    bool Truncate(size_t n) { return shm_->Resize(n); }

  private:
    std::unique_ptr<platform::SharedMemory> shm_;
};

TEST_F(RemoteSettingBlockTest, OpenLaysOutHeaderAndRefusesSecondOpen) {
    RemoteSettingBlock block(UniqueName("open"));
    ASSERT_TRUE(block.Open());
    RawBlock raw(block.name());
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.Size(), kRemoteBlockSize);
    EXPECT_EQ(raw.Selector(), kFrameA);
    EXPECT_EQ(raw.FrameLength(), 2096);

    // A second copy of the program (same name) cannot start its run loop, and says why.
    RemoteSettingBlock second(block.name());
    std::string reason;
    EXPECT_FALSE(second.Open(&reason));
    EXPECT_NE(reason.find("/dev/shm/rig_remote_test_open_"), std::string::npos) << reason;
    block.Close();
    EXPECT_TRUE(second.Open());
}

TEST_F(RemoteSettingBlockTest, PublicationsRotateThroughFramesAndReadFollowsSelector) {
    RemoteSettingBlock block(UniqueName("rotate"));
    ASSERT_TRUE(block.Open());
    RawBlock raw(block.name());
    // A after the header (1) -> B -> C -> A
    const uint8_t expected[] = {kFrameB, kFrameC, kFrameA, kFrameB};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(block.Publish(SamplePayload(10 + i), false));
        EXPECT_EQ(raw.Selector(), expected[i]);
        RemoteSettingFrame back{};
        ASSERT_TRUE(block.ReadCurrent(back));
        EXPECT_EQ(back.payload.vehicleStatus.gear, 10 + i);
    }
    // Reader's rule for unusual selectors: bit 0 first, then bit 1, then bit 2, else A.
    EXPECT_EQ(CurrentFrameOffset(3), 8u);
    EXPECT_EQ(CurrentFrameOffset(6), 2104u);
    EXPECT_EQ(CurrentFrameOffset(0), 8u);
    EXPECT_EQ(CurrentFrameOffset(0x80), 8u);
    EXPECT_EQ(NextFrameSelector(0), kFrameB);
}

TEST_F(RemoteSettingBlockTest, FullAndLivePublication) {
    RemoteSettingBlock block(UniqueName("publish"));
    ASSERT_TRUE(block.Open());
    RemoteSettingPayload p = SamplePayload(3);
    p.saveRequest = 1;  // never published as set
    ASSERT_TRUE(block.Publish(p, true));
    RemoteSettingFrame f{};
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.session, 1000);
    EXPECT_EQ(f.ackTime, 0);
    EXPECT_EQ(f.changeNumber, 0);
    EXPECT_EQ(f.reply.outcome, kRemotePublished);
    EXPECT_EQ(f.payload.saveRequest, 0);
    EXPECT_EQ(f.payload.body.BODY_AMSD_SPEED, 100);

    // A live publication keeps the session and shows the payload it is given (the run loop
    // passes the groups it applied, which may have changed since the last full one).
    RemoteSettingPayload live = SamplePayload(5);
    live.body.BODY_AMSD_SPEED = 7;
    clock_.Advance(10);
    ASSERT_TRUE(block.Publish(live, false));
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.session, 1000);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 5);
    EXPECT_EQ(f.payload.body.BODY_AMSD_SPEED, 7);

    // Two full rewrites in the same millisecond still give distinct sessions.
    ASSERT_TRUE(block.Publish(p, true));
    RemoteSettingFrame g{};
    ASSERT_TRUE(block.ReadCurrent(g));
    ASSERT_TRUE(block.Publish(p, true));
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_NE(f.session, g.session);

    ASSERT_TRUE(block.Clear());
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.payload.gameKey[0], 0);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 0);
}

TEST_F(RemoteSettingBlockTest, RequestsAreAnsweredAndNothingOfARefusedOneStays) {
    RemoteSettingBlock block(UniqueName("client"));
    ASSERT_TRUE(block.Open());
    const RemoteSettingPayload applied = SamplePayload(1);
    ASSERT_TRUE(block.Publish(applied, true));
    auto client = RemoteSettingClient::Open(block.name());
    ASSERT_TRUE(client);

    RemoteSettingPayload got{};
    EXPECT_FALSE(block.ReceiveChange(got)) << "nothing new yet";

    RemoteSettingFrame base{};
    ASSERT_TRUE(client->ReadCurrent(base));
    RemoteSettingPayload req = base.payload;
    req.body.BODY_AMSD_SPEED = 999;
    RemoteSettingFrame sent = client->SendRequest(base, req);
    EXPECT_EQ(sent.changeNumber, base.changeNumber + 1);
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Pending);

    // A publication never overwrites a request that has not been looked at yet.
    EXPECT_FALSE(block.Publish(applied, false));
    ASSERT_TRUE(block.ReceiveChange(got));
    EXPECT_EQ(got.body.BODY_AMSD_SPEED, 999);
    EXPECT_FALSE(block.ReceiveChange(got)) << "a change is taken once";

    // Refused: the client learns which field and why; the block shows the applied value again
    // and no acknowledge time is written (older clients keep seeing "not acknowledged").
    const uint16_t speedAt =
        offsetof(RemoteSettingPayload, body) + offsetof(BodySetting, BODY_AMSD_SPEED);
    block.Answer(RemoteReply{kRemoteRefused, kRefusedMotionValue, speedAt});
    ASSERT_TRUE(block.Publish(applied, false));
    RemoteReply reply{};
    EXPECT_EQ(client->CheckAck(sent, &reply), RemoteSettingClient::AckState::Refused);
    EXPECT_EQ(reply.field, speedAt);
    RemoteSettingFrame now{};
    ASSERT_TRUE(client->ReadCurrent(now));
    EXPECT_EQ(now.payload.body.BODY_AMSD_SPEED, 100);
    EXPECT_EQ(now.ackTime, 0);

    // The next request built on the block carries no trace of the refused value.
    ASSERT_TRUE(client->ReadCurrent(base));
    req = base.payload;
    req.body.BODY_AVG = 20;
    sent = client->SendRequest(base, req);
    clock_.Advance(5);
    ASSERT_TRUE(block.ReceiveChange(got));
    EXPECT_EQ(got.body.BODY_AMSD_SPEED, 100);
    block.Answer(RemoteReply{kRemoteSaving, 0, 0});
    RemoteSettingPayload shown = applied;
    shown.body = got.body;
    ASSERT_TRUE(block.Publish(shown, false));
    EXPECT_EQ(client->CheckAck(sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaving);
    ASSERT_TRUE(client->ReadCurrent(now));
    EXPECT_EQ(now.ackTime, 1005);
    EXPECT_EQ(now.payload.body.BODY_AVG, 20) << "the whole applied frame is written back";

    // The save's result reaches the same request; a stale one does not.
    EXPECT_FALSE(block.UpdateAnswer(block.session(), sent.changeNumber - 1, {kRemoteSaved, 0, 0}));
    EXPECT_TRUE(block.UpdateAnswer(block.session(), sent.changeNumber,
                                   {kRemoteSaveFailed, kSaveFailedGame, 0}));
    ASSERT_TRUE(block.Publish(shown, false));
    EXPECT_EQ(client->CheckAck(sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaveFailed);

    // Change number left unchanged: ignored.
    RawBlock raw(block.name());
    RemoteSettingFrame same = now;
    same.changeNumber = block.changeNumber();
    same.payload.body.BODY_AMSD_SPEED = 9;
    raw.WriteFrame(same);
    EXPECT_FALSE(block.ReceiveChange(got));

    // A full rewrite (e.g. a vehicle change) supersedes a pending request.
    ASSERT_TRUE(client->ReadCurrent(base));
    sent = client->SendRequest(base, req);
    clock_.Advance(5);
    ASSERT_TRUE(block.Publish(SamplePayload(2), true));
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Superseded);
    EXPECT_FALSE(block.ReceiveChange(got));
}

TEST_F(RemoteSettingBlockTest, HeaderGarbageIsRepairedByTheNextPublication) {
    RemoteSettingBlock block(UniqueName("garbage"));
    ASSERT_TRUE(block.Open());
    ASSERT_TRUE(block.Publish(SamplePayload(1), true));
    RawBlock raw(block.name());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"whole header", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88}},
        {"frame length only", {kFrameA, 0, 0, 0, 0x30, 0x08, 0, 0}},
        {"pad bytes only", {kFrameB, 1, 2, 3, 0x30, 0x08, 0, 0}},
        {"selector 0", {0, 0, 0, 0, 0x30, 0x08, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw.Write(0, c.bytes.data(), c.bytes.size());
        const int repairs = block.repairs();
        const bool lengthSpoiled = c.bytes[4] != 0x30;
        if (lengthSpoiled) {
            EXPECT_FALSE(RemoteSettingClient::Open(block.name())) << "clients are locked out";
        }
        ASSERT_TRUE(block.Publish(SamplePayload(2), false));
        EXPECT_EQ(raw.FrameLength(), 2096);
        const uint8_t sel = raw.Selector();
        EXPECT_TRUE(sel == kFrameA || sel == kFrameB || sel == kFrameC);
        EXPECT_EQ(block.repairs(), repairs + (c.bytes[1] != 0 || lengthSpoiled ? 1 : 0));
        auto client = RemoteSettingClient::Open(block.name());
        ASSERT_TRUE(client) << "clients get in again";
        RemoteSettingFrame f{};
        ASSERT_TRUE(client->ReadCurrent(f));
        EXPECT_EQ(f.payload.vehicleStatus.gear, 2);
    }
}

TEST_F(RemoteSettingBlockTest, TruncatedBlockNeitherFaultsTheProgramNorStaysShort) {
    RemoteSettingBlock block(UniqueName("truncate"));
    ASSERT_TRUE(block.Open());
    ASSERT_TRUE(block.Publish(SamplePayload(1), true));
    RawBlock raw(block.name());
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{7}, size_t{2104}, size_t{4200}, size_t{6295}}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(raw.Truncate(size));
        RemoteSettingFrame f{};
        RemoteSettingPayload got{};
        // Reads come back short instead of faulting; a request cannot be read from the stump.
        EXPECT_FALSE(block.ReceiveChange(got));
        if (size < 2104) {
            EXPECT_FALSE(block.ReadCurrent(f));
        }
        const int repairs = block.repairs();
        ASSERT_TRUE(block.Publish(SamplePayload(static_cast<int32_t>(size % 100)), false));
        EXPECT_EQ(raw.Size(), kRemoteBlockSize);
        EXPECT_EQ(block.repairs(), repairs + 1);
        ASSERT_TRUE(block.ReadCurrent(f));
        EXPECT_EQ(f.payload.vehicleStatus.gear, static_cast<int32_t>(size % 100));
        EXPECT_TRUE(RemoteSettingClient::Open(block.name()));
    }
    // Grown beyond its layout: cut back.
    ASSERT_TRUE(raw.Truncate(1 << 20));
    ASSERT_TRUE(block.Publish(SamplePayload(4), false));
    EXPECT_EQ(raw.Size(), kRemoteBlockSize);
}

// A request read once from a slot that was not current stays in the program's copy; when the
// selector later chooses that slot but the block ends inside it, the remains of the earlier
// copy must not be taken for the request.
TEST_F(RemoteSettingBlockTest, FrameCutShortIsNotTakenFromAnEarlierCopy) {
    RemoteSettingBlock block(UniqueName("stale"));
    ASSERT_TRUE(block.Open());
    ASSERT_TRUE(block.Publish(SamplePayload(1), true));
    RawBlock raw(block.name());
    ASSERT_EQ(raw.Selector(), kFrameB);
    RemoteSettingFrame request{};
    ASSERT_TRUE(block.ReadCurrent(request));
    request.changeNumber += 1;
    request.payload.body.BODY_AMSD_SPEED = 555;
    const size_t slotC = FrameOffset(kFrameC);
    raw.Write(slotC, &request, sizeof request);  // written, not yet selected
    RemoteSettingPayload got{};
    EXPECT_FALSE(block.ReceiveChange(got)) << "slot C is not current yet";

    const uint8_t selectC = kFrameC;
    raw.Write(0, &selectC, 1);
    // Cut just before the change number: the earlier copy still holds the request's number.
    ASSERT_TRUE(raw.Truncate(slotC + offsetof(RemoteSettingFrame, changeNumber)));
    EXPECT_FALSE(block.ReceiveChange(got)) << "the request lies beyond the block's end";
    RemoteSettingFrame f{};
    EXPECT_FALSE(block.ReadCurrent(f));

    // Restored, the slot is zero from the cut on (change number 0 = nothing asked): the next
    // publication goes ahead and the block is whole again.
    ASSERT_TRUE(block.Publish(SamplePayload(2), false));
    EXPECT_EQ(raw.Size(), kRemoteBlockSize);
    EXPECT_EQ(raw.Selector(), kFrameA);
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.payload.vehicleStatus.gear, 2);
    EXPECT_FALSE(block.ReceiveChange(got));
}

TEST_F(RemoteSettingBlockTest, ForeignObjectUnderTheNameIsNamedAndNotTaken) {
    const std::string name = UniqueName("squatter");
    const std::string posix = platform::ShmNameFor(name);
    const int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ::close(fd);
    RemoteSettingBlock block(name);
    std::string reason;
    EXPECT_FALSE(block.Open(&reason));
    EXPECT_NE(reason.find("/dev/shm" + posix), std::string::npos) << reason;
    EXPECT_NE(reason.find("already exists"), std::string::npos) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + posix).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 64) << "the other program's object is left as it was";
    ::shm_unlink(posix.c_str());
    EXPECT_TRUE(block.Open());
}

// Another local user can make an object under the block's name before the program starts.
// The run must not wait for them: the block moves to this user's own name, the note names the
// other user, clients find it there and never take theirs, however right its header looks.
TEST_F(RemoteSettingBlockTest, AnotherUsersObjectMovesTheBlockToThePerUserName) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand an object to a second user";
    constexpr uid_t kNobody = 65534;
    const std::string name = UniqueName("taken");
    const std::string perUser = PerUserBlockName(name);
    auto plantTheirs = [&](const std::string& object) {
        const int fd =
            ::shm_open(platform::ShmNameFor(object).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kRemoteBlockSize), 0);
        const std::int32_t length = kRemoteFrameLength;  // looks like a block to a client
        ASSERT_EQ(
            ::pwrite(fd, &length, sizeof length, offsetof(RemoteSettingBlockLayout, frameLength)),
            static_cast<ssize_t>(sizeof length));
        ASSERT_EQ(::fchown(fd, kNobody, kNobody), 0);
        ::close(fd);
    };
    plantTheirs(name);
    EXPECT_EQ(perUser, name + "_" + std::to_string(::geteuid()));
    {
        RemoteSettingBlock block(name);
        std::string reason;
        ASSERT_TRUE(block.Open(&reason)) << reason;
        EXPECT_EQ(block.name(), perUser);
        EXPECT_NE(block.nameNote().find("uid 65534"), std::string::npos) << block.nameNote();
        EXPECT_NE(block.nameNote().find(platform::ShmNameFor(perUser)), std::string::npos)
            << block.nameNote();
        ASSERT_TRUE(block.Publish(SamplePayload(4), true));

        auto client = RemoteSettingClient::Open(name, &reason);
        ASSERT_NE(client, nullptr) << reason;
        EXPECT_EQ(client->name(), perUser);
        RemoteSettingFrame frame{};
        ASSERT_TRUE(client->ReadCurrent(frame));
        EXPECT_EQ(frame.session, block.session());
        EXPECT_EQ(frame.payload.vehicleStatus.gear, 4);
    }
    // Theirs is left as it was. With the per-user name theirs as well, nothing starts and the
    // reason names both.
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + platform::ShmNameFor(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    plantTheirs(perUser);
    RemoteSettingBlock block(name);
    std::string reason;
    EXPECT_FALSE(block.Open(&reason));
    EXPECT_NE(reason.find(platform::ShmNameFor(name)), std::string::npos) << reason;
    EXPECT_NE(reason.find(platform::ShmNameFor(perUser) + ") belongs to"), std::string::npos)
        << reason;
    EXPECT_FALSE(RemoteSettingClient::Open(name, &reason));
    EXPECT_NE(reason.find("uid 65534"), std::string::npos) << reason;
    ::shm_unlink(platform::ShmNameFor(name).c_str());
    ::shm_unlink(platform::ShmNameFor(perUser).c_str());
}

TEST(RemoteSettingClientTest, RefusesMissingOrForeignBlocks) {
    const std::string name = UniqueName("foreign");
    std::string reason;
    EXPECT_FALSE(RemoteSettingClient::Open(name, &reason));
    EXPECT_NE(reason.find("no remote-setting block"), std::string::npos) << reason;
    auto small = platform::SharedMemory::Create(name, 100);
    ASSERT_TRUE(small);
    EXPECT_FALSE(RemoteSettingClient::Open(name, &reason)) << "too small for the layout";
    EXPECT_NE(reason.find("smaller"), std::string::npos) << reason;
    small.reset();
    auto wrongLength = platform::SharedMemory::Create(name, kRemoteBlockSize);
    ASSERT_TRUE(wrongLength);
    EXPECT_FALSE(RemoteSettingClient::Open(name, &reason)) << "header does not say 2096";
    EXPECT_NE(reason.find("2096"), std::string::npos) << reason;
}

// Two clients write requests as fast as they can while a program thread takes and answers
// them, on the real clock: every request a client sent is answered to that client, none is
// lost to the other client's or the program's writes.
TEST(RemoteSettingConcurrencyTest, TwoClientsAtOnceEveryRequestIsAnswered) {
    RemoteSettingBlock block(UniqueName("two"));
    ASSERT_TRUE(block.Open());
    RemoteSettingPayload published = SamplePayload(1);
    ASSERT_TRUE(block.Publish(published, true));
    std::atomic<bool> clientsDone{false};
    std::atomic<int> taken{0};
    std::thread program([&] {
        // Bounded: the clients finish (each of their waits is bounded) or this gives up.
        for (int tick = 0; tick < 200000 && !clientsDone.load(); ++tick) {
            RemoteSettingPayload got{};
            if (block.ReceiveChange(got)) {
                ++taken;
                // Even speeds are refused, odd ones applied, so both answers are exercised.
                if (got.body.BODY_AVG % 2 == 0) {
                    block.Answer(RemoteReply{kRemoteRefused, kRefusedMotionValue, 0});
                } else {
                    block.Answer(RemoteReply{kRemoteApplied, 0, 0});
                    published.body = got.body;
                }
            }
            published.vehicleStatus.gear = tick;
            block.Publish(published, false);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    constexpr int kPerClient = 150;
    struct Tally {
        int applied = 0, refused = 0, unanswered = 0, wrongAnswer = 0;
    };
    Tally tally[2];
    auto runClient = [&](int id) {
        auto client = RemoteSettingClient::Open(block.name());
        ASSERT_TRUE(client);
        for (int i = 0; i < kPerClient; ++i) {
            const int avg = 2 + id * 1000 + i;
            ASSERT_TRUE(client->LockRequests(5000));
            RemoteSettingFrame base{};
            ASSERT_TRUE(client->ReadCurrent(base));
            RemoteSettingPayload req = base.payload;
            req.body.BODY_AVG = avg;
            const RemoteSettingFrame sent = client->SendRequest(base, req);
            RemoteSettingClient::AckState state = RemoteSettingClient::AckState::Pending;
            RemoteReply reply{};
            for (int w = 0; w < 5000 && state == RemoteSettingClient::AckState::Pending; ++w) {
                state = client->CheckAck(sent, &reply);
                if (state == RemoteSettingClient::AckState::Pending)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            client->UnlockRequests();
            if (state == RemoteSettingClient::AckState::Acknowledged) {
                ++tally[id].applied;
                tally[id].wrongAnswer += avg % 2 == 0;
            } else if (state == RemoteSettingClient::AckState::Refused) {
                ++tally[id].refused;
                tally[id].wrongAnswer += avg % 2 != 0;
            } else {
                ++tally[id].unanswered;
            }
        }
    };
    std::thread a(runClient, 0);
    std::thread b(runClient, 1);
    a.join();
    b.join();
    clientsDone.store(true);
    program.join();
    for (const Tally& t : tally) {
        EXPECT_EQ(t.unanswered, 0);
        EXPECT_EQ(t.wrongAnswer, 0);
        EXPECT_EQ(t.applied + t.refused, kPerClient);
    }
    EXPECT_EQ(taken.load(), 2 * kPerClient) << "each request taken exactly once";
}

TEST(MotionLimitsTest, AcceptsDialogRangeAndRefusesOutside) {
    BodySetting b{};
    ChairSetting c{};
    BodyBaseSetting s{};
    b.BODY_MODE = 1;
    b.BODY_AMSD_SPEED = 250;
    b.BODY_AMSD_ACCEL = 1;
    b.BODY_AMSD_SLOWDOWN = 3000;
    b.BODY_AVG = 2;
    b.BODY_RATE_FR = 50.0;
    b.BODY_RATE_FL = 0.0;
    b.BODY_RATE_UD = 1.5;
    c.CHAIR_MODE = 1;
    c.CHAIR_AMSD_SPEED = 1;
    c.CHAIR_AMSD_ACCEL = 1;
    c.CHAIR_AMSD_SLOWDOWN = 1;
    c.CHAIR_AMSD2_SPEED = 1;
    c.CHAIR_AMSD2_ACCEL = 1;
    c.CHAIR_AMSD2_SLOWDOWN = 1;
    c.CHAIR_AVG = 100;
    c.CHAIR_SLIDE_S = 60.0 / 57.2958;
    s.BODYBASE_MODE = 2;
    s.BODYBASE_F_AMSD_SPEED = 1;
    s.BODYBASE_F_AMSD_ACCEL = 1;
    s.BODYBASE_F_AMSD_SLOWDOWN = 1;
    s.BODYBASE_R_AMSD_SPEED = 1;
    s.BODYBASE_R_AMSD_ACCEL = 1;
    s.BODYBASE_R_AMSD_SLOWDOWN = 1;
    s.BODYBASE_FRONT_MODOSHI = 1;
    s.BODYBASE_REAR_MODOSHI = 300;
    s.BODYBASE_FRONT_ZERO = 10000;
    s.BODYBASE_OVER_F = 0.01;
    s.BODYBASE_OVER_R = 10.0;
    s.BODYBASE_MULTI_4 = s.BODYBASE_MULTI_5 = s.BODYBASE_MULTI_7 = 100.0;
    s.BODYBASE_MULTI_8 = s.BODYBASE_MULTI_9 = 1.0;
    ASSERT_TRUE(MotionGroupsInDialogRange(b, c, s));

    struct Case {
        const char* what;
        void (*spoil)(BodySetting&, ChairSetting&, BodyBaseSetting&);
    };
    const Case cases[] = {
        {"body mode 3", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_MODE = 3; }},
        {"speed 0", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_AMSD_SPEED = 0; }},
        {"accel 3001",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_AMSD2_ACCEL = 3001; }},
        {"avg 1", [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_AVG = 1; }},
        {"rate 50.1",
         [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_RATE_UD = 50.1; }},
        {"rate NaN",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_RATE_RL = std::nan(""); }},
        {"rate -0.2",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_RATE_R_F = -0.2; }},
        {"slide 61 deg",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_SLIDE_S = 61.0 / 57.2958; }},
        {"effect 2", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_EFFECT = 2; }},
        {"base mode -1",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_MODE = -1; }},
        {"modoshi 0.5",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_REAR_MODOSHI = 0.5; }},
        {"zero inf", [](BodySetting&, ChairSetting&,
                        BodyBaseSetting& z) { z.BODYBASE_REAR_ZERO = 1e300 * 1e300; }},
        {"over 0",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_OVER_F = 0.0; }},
        {"multi 100.01",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_MULTI_9 = 100.01; }},
    };
    for (const Case& k : cases) {
        BodySetting b2 = b;
        ChairSetting c2 = c;
        BodyBaseSetting s2 = s;
        k.spoil(b2, c2, s2);
        EXPECT_FALSE(MotionGroupsInDialogRange(b2, c2, s2)) << k.what;
    }
    // Factory values may lie outside the sliders: a field left as it is in use passes, a
    // field changed to another value outside the range does not.
    BodyBaseSetting inUse = s;
    inUse.BODYBASE_OVER_F = 0.0;
    BodyBaseSetting request = inUse;
    EXPECT_FALSE(MotionGroupsInDialogRange(b, c, request));
    EXPECT_TRUE(MotionGroupsInDialogRange(b, c, request, &b, &c, &inUse));
    request.BODYBASE_OVER_F = -5.0;
    EXPECT_FALSE(MotionGroupsInDialogRange(b, c, request, &b, &c, &inUse));
    EXPECT_TRUE(DrivingTimeInDialogRange(1000));
    EXPECT_FALSE(DrivingTimeInDialogRange(1001));
}

}  // namespace
}  // namespace core
