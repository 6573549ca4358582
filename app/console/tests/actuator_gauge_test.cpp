// The console's actuator gauge: the line for a view, and how often it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "actuator_gauge.h"
#include "console_output.h"

namespace console {
namespace {

// An axis flagged present with its target known, at `target` and parking at `park`; the other
// three figures are the same for every axis here.
core::ActuatorViewAxis Axis(std::int32_t target, std::int32_t park = 5000) {
    return core::ActuatorViewAxis{
        target, 0, 10000, 5000, park, core::kViewAxisPresent | core::kViewAxisTargetKnown};
}

// Every axis is present and at 5000, so only `state` varies between snapshots.
core::ActuatorViewSnapshot EightAxes(std::uint32_t state) {
    core::ActuatorViewSnapshot v{};
    v.state = state;
    for (auto& a : v.axis)
        a = Axis(5000);
    return v;
}

TEST(ActuatorGauge, EightAxesFitEightyColumnsWithTheTimeStamp) {
    const std::string line = GaugeLine(EightAxes(core::kViewFollowing), true);
    // Thirteen columns are left for the prefix: "HH:MM:SS.mmm" is 12 characters plus a space, so
    // the gauge may take at most 67.
    EXPECT_LE(line.size() + 13, 80u) << line;
    EXPECT_EQ(line.rfind("follow ", 0), 0u) << line;
    for (char c = '1'; c <= '8'; ++c)
        EXPECT_NE(line.find(c), std::string::npos) << "axis " << c << " in " << line;
    for (const char c : line)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "plain ASCII: " << line;
    EXPECT_EQ(line.back(), '|');
}

TEST(ActuatorGauge, BarsShowTargetCentreAndPark) {
    core::ActuatorViewSnapshot v{};
    v.state = core::kViewFollowing;
    v.axis[0] = Axis(10000, 0);  // at the top, parks at the bottom
    v.axis[2] = Axis(0);         // at the bottom
    // The other six axes stay zeroed, not present, and drop out of the line; clearing the flag
    // leaves axis 3 drawn with no target mark.
    v.axis[2].flags &= ~std::uint32_t{core::kViewAxisTargetKnown};
    // Two axes on 21 columns: "follow ", two bars of 5 cells after their numbers, '|'.
    EXPECT_EQ(GaugeLine(v, true, 21), "follow 1p-+-#3--+--|");
    // With its target known again, axis 3's 0 shows as '#' in the first cell, the cell where axis
    // 1's park 'p' sits, while axis 1's 10000 fills the last cell.
    v.axis[2].flags |= core::kViewAxisTargetKnown;
    EXPECT_EQ(GaugeLine(v, true, 21), "follow 1p-+-#3#-+--|");
}

TEST(ActuatorGauge, StateWords) {
    // Stopped together with parked still reads "stop", and no flag at all reads "centre".
    const struct {
        std::uint32_t state;
        const char* word;
    } cases[] = {
        {core::kViewFollowing, "follow "},
        {core::kViewStopped, "stop   "},
        {core::kViewStopped | core::kViewParked, "stop   "},
        {core::kViewParked, "park   "},
        {0, "centre "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GaugeLine(EightAxes(c.state), true).rfind(c.word, 0), 0u) << c.word;
    EXPECT_EQ(GaugeLine(core::ActuatorViewSnapshot{}, false).find('|'), std::string::npos);
}

// Keeps every byte the output writes, so newlines and carriage returns can be counted; it must
// outlive the output holding its writer.
struct Captured {
    std::string bytes;
    ConsoleOutput::Writer writer() {
        return [this](std::string_view b) { bytes += b; };
    }
};

TEST(ActuatorGauge, OneLineASecondWhenNotATerminal) {
    Captured out;
    ConsoleOutput output(false, out.writer());
    core::ActuatorViewChannel channel;
    channel.Publish(EightAxes(core::kViewParked));
    GaugeDisplay gauge(output, channel);
    EXPECT_FALSE(gauge.Poll(0)) << "off until switched on";
    EXPECT_EQ(gauge.MsUntilDue(0), -1);

    gauge.SetOn(true, 1000);
    int shown = 0;
    // Three seconds of 20 ms polls at one line a second give exactly three lines.
    for (std::uint64_t t = 1000; t < 4000; t += 20)  // a loop that wakes every 20 ms
        shown += gauge.Poll(t) ? 1 : 0;
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(std::count(out.bytes.begin(), out.bytes.end(), '\n'), 3);
    EXPECT_NE(out.bytes.find(" park "), std::string::npos) << out.bytes;
    // Not a terminal, so nothing is redrawn in place with '\r'.
    EXPECT_EQ(out.bytes.find('\r'), std::string::npos);

    gauge.SetOn(false, 4000);
    EXPECT_FALSE(gauge.Poll(5000));
}

TEST(ActuatorGauge, InPlaceOnATerminalAndClearedForOtherLines) {
    Captured out;
    ConsoleOutput output(true, out.writer());
    core::ActuatorViewChannel channel;
    GaugeDisplay gauge(output, channel);
    gauge.SetOn(true, 0);
    int shown = 0;
    for (std::uint64_t t = 0; t < 1000; t += 20)
        shown += gauge.Poll(t) ? 1 : 0;
    // No snapshot was published on this channel, so the gauge draws its "nothing sent" text a few
    // times a second, always on the same line.
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 5) << "a few times a second";
    EXPECT_EQ(out.bytes.find('\n'), std::string::npos) << "redrawn in place";
    EXPECT_NE(out.bytes.find("nothing sent"), std::string::npos) << out.bytes;

    // Line mode on a terminal (other programs write there too): lines, one a second.
    GaugeDisplay lines(output, channel);
    lines.UseLines();
    // The first gauge is switched off so that only the line-mode gauge writes in this part.
    gauge.SetOn(false, 1000);
    out.bytes.clear();
    lines.SetOn(true, 1000);
    shown = 0;
    for (std::uint64_t t = 1000; t < 3000; t += 20)
        shown += lines.Poll(t) ? 1 : 0;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(std::count(out.bytes.begin(), out.bytes.end(), '\n'), 2) << out.bytes;
    lines.SetOn(false, 3000);

    gauge.SetOn(true, 3000);
    gauge.Poll(3000);
    out.bytes.clear();
    // Line() must first wipe the in-place gauge: the bytes begin with '\r', a second '\r' follows
    // the blanking, and the text ends with its newline.
    output.Line("step text");
    // The gauge is wiped first, so the line starts at the left edge on a clean line.
    ASSERT_EQ(out.bytes.front(), '\r');
    EXPECT_NE(out.bytes.find("\r", 1), std::string::npos);
    EXPECT_EQ(out.bytes.back(), '\n');
}

}  // namespace
}  // namespace console
