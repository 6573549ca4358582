// The stop key's presses over key sequences and the rest the rig is in: repeats never count, a
// park is never released by the key, a plain stop only by a new press a second later.
#include "core/stop_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

using A = StopKeyAction;

// One key event: down or up, at `ms` after the stop engaged (the stop's clock).
struct Key {
    bool down;
    std::uint64_t ms;
};
constexpr Key Down(std::uint64_t ms) {
    return {true, ms};
}
constexpr Key Up(std::uint64_t ms) {
    return {false, ms};
}

enum class Rest { kReleased, kStopped, kParked, kTestMove };

StopKeyContext ContextOf(Rest rest) {
    constexpr std::uint64_t kEngagedAtUs = 5000000;
    switch (rest) {
        case Rest::kReleased:
            return {};
        case Rest::kStopped:
            return {true, false, false, kEngagedAtUs};
        case Rest::kParked:
            return {true, true, false, kEngagedAtUs};
        case Rest::kTestMove:
            return {true, true, true, kEngagedAtUs};
    }
    return {};
}

TEST(StopKeyLatch, KeySequencesOverEveryRest) {
    struct Case {
        const char* what;
        Rest rest;
        std::vector<Key> keys;
        std::vector<A> wanted;  // one per key
    };
    const Case cases[] = {
        {"a press stops a rig that follows telemetry",
         Rest::kReleased,
         {Down(0), Up(80)},
         {A::kEngage, A::kNone}},
        {"a press ends a test move with a stop", Rest::kTestMove, {Down(0)}, {A::kEngage}},
        {"a held key's repeats never release",
         Rest::kStopped,
         {Down(0), Down(500), Down(1000), Down(1500), Down(3000), Down(9000)},
         {A::kNone, A::kNone, A::kNone, A::kNone, A::kNone, A::kNone}},
        {"a new press within a second does not release",
         Rest::kStopped,
         {Up(100), Down(900), Up(950)},
         {A::kNone, A::kNone, A::kNone}},
        {"up, then a new press after a second releases",
         Rest::kStopped,
         {Up(100), Down(1200)},
         {A::kNone, A::kRelease}},
        {"held past the second, then up and pressed again releases",
         Rest::kStopped,
         {Down(1500), Up(1600), Down(1700)},
         {A::kNone, A::kNone, A::kRelease}},
        {"the press that came too early is not taken later by its repeats",
         Rest::kStopped,
         {Up(100), Down(900), Down(1100), Down(1400)},
         {A::kNone, A::kNone, A::kNone, A::kNone}},
        {"a press on a parked rig keeps it parked",
         Rest::kParked,
         {Up(100), Down(1200), Up(1300), Down(5000)},
         {A::kNone, A::kKeepRest, A::kNone, A::kKeepRest}},
        {"repeats on a parked rig say nothing more",
         Rest::kParked,
         {Up(100), Down(1200), Down(1300)},
         {A::kNone, A::kKeepRest, A::kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.keys.size(), c.wanted.size());
        StopKeyLatch latch;
        StopKeyContext stop = ContextOf(c.rest);
        // The key was down when the stop engaged (the press that stopped it), unless the rig
        // follows telemetry or a test move holds it.
        if (c.rest == Rest::kStopped || c.rest == Rest::kParked)
            latch.OnKey(true, stop.engagedAtUs > 0 ? stop.engagedAtUs - 1 : 0, StopKeyContext{});
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const std::uint64_t nowUs = stop.engagedAtUs + c.keys[i].ms * 1000;
            EXPECT_EQ(latch.OnKey(c.keys[i].down, nowUs, stop), c.wanted[i]) << "key " << i;
        }
    }
}

TEST(StopKeyLine, SaysWhichKeyOrWhyThereIsNone) {
    EXPECT_EQ(StopKeyLine(StopKeyState::kWorks, 0x13),
              "Stop key: Pause/Break (works while the game has focus)");
    EXPECT_EQ(StopKeyLine(StopKeyState::kWorks, 0x7B),
              "Stop key: F12 (works while the game has focus)");
    EXPECT_NE(StopKeyLine(StopKeyState::kTurnedOff, 0).find("STOP_KEY=0"), std::string::npos);
    EXPECT_NE(StopKeyLine(StopKeyState::kNoKeyboard, 0x13).find("input group"), std::string::npos);
    EXPECT_NE(StopKeyLine(StopKeyState::kNoSuchKey, 254).find("STOP_KEY=254"), std::string::npos);
    for (StopKeyState s :
         {StopKeyState::kTurnedOff, StopKeyState::kNoKeyboard, StopKeyState::kNoSuchKey})
        EXPECT_EQ(StopKeyLine(s, 0x13).rfind("No stop key", 0), 0u);
    // Engaged: how to resume, naming the key only where it works.
    StopLineState stopped{true, false, false, 0, StopKeyState::kWorks, 0x13};
    EXPECT_NE(StopLine(stopped).find("or Pause/Break again"), std::string::npos);
    stopped.key = StopKeyState::kNoKeyboard;
    EXPECT_EQ(StopLine(stopped).find("Pause/Break"), std::string::npos);
    stopped.parking = true;
    EXPECT_EQ(StopLine(stopped).rfind("Parked", 0), 0u);
}

}  // namespace
}  // namespace core
