#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Text, Utf8ToUtf16DecodesAndReplacesInvalidSequences) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x8F\x81", u"\U0001F3C1"},  // chequered flag, a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong '/'
        {"\xE0\x80\xAF", u"\uFFFD"},      // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD"},      // a surrogate encoded in UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
        {"\xE2\x82", u"\uFFFD"},          // cut short at the end
        {"\xE2\x82x", u"\uFFFDx"},        // cut short before an ASCII byte
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Text, Utf16ToUtf8EncodesAndReplacesLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"F1 2020 \u00e9\u20ac\U0001F3C1"),
              "F1 2020 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x81");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83C)}), "\xEF\xBF\xBD");
}

TEST(Text, LowerKeyFoldsAsciiAndLatin1TheSameWayInBothEncodings) {
    EXPECT_EQ(LowerKey(u"F1_2020.EXE"), u"f1_2020.exe");
    EXPECT_EQ(LowerKey(u"\u00C0\u00D6\u00D7\u00D8\u00DE\u00DF\u0100"),
              u"\u00E0\u00F6\u00D7\u00F8\u00FE\u00DF\u0100");
    // The UTF-8 form agrees with the UTF-16 form for every character of the folding range.
    for (char16_t c = 0x20; c < 0x180; ++c) {
        std::u16string s{u'X', c};
        EXPECT_EQ(LowerKey(Utf16ToUtf8(s)), Utf16ToUtf8(LowerKey(s))) << int(c);
    }
    EXPECT_EQ(LowerKey(std::string("A\xC3")), "a\xC3") << "a cut sequence is left alone";
}

TEST(Text, FixedArraysAreCutTerminatedAndBounded) {
    char16_t buf[5];
    CopyToFixed(buf, u"abcdefgh");
    EXPECT_EQ(FixedView(buf), u"abcd");
    EXPECT_EQ(buf[4], 0);

    CopyToFixed(buf, u"ab");
    EXPECT_EQ(FixedLength(buf), 2u);
    EXPECT_EQ(buf[3], 0) << "the rest is cleared";

    // A surrogate pair is not split at the cut.
    CopyToFixed(buf, u"abc\U0001F3C1");
    EXPECT_EQ(FixedView(buf), u"abc");

    char16_t full[3] = {u'x', u'y', u'z'};  // unterminated, as read from outside
    EXPECT_EQ(FixedLength(full), 3u);
}

}  // namespace
}  // namespace platform
