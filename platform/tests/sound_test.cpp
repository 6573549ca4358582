// The beep on whatever this machine has: a sound device plays the tone, none leaves it silent.
// Either way the call takes the tone's length and never fails the caller.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(SoundTest, BeepTakesItsLengthWithOrWithoutADevice) {
    for (int i = 0; i < 2; ++i) {  // the second call finds the "no device" line already written
        const auto start = std::chrono::steady_clock::now();
        platform::Beep(587, 30);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    }
}

TEST(SoundTest, AZeroLengthOrZeroFrequencyToneIsSilent) {
    EXPECT_FALSE(platform::Beep(587, 0));
    EXPECT_FALSE(platform::Beep(0, 10));
}

}  // namespace
