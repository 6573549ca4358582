#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace settings {
namespace {

std::string FindOr(const IniDocument& doc, const char* section, const char* key,
                   const char* missing = "<missing>") {
    auto v = doc.Find(section, key);
    return v ? std::string(*v) : std::string(missing);
}

TEST(IniDocument, ReadsNamesAndValuesByTheProfileRules) {
    auto doc = IniDocument::Parse(
        "top=before any section\n"
        "[Main_Setting]\n"
        "  Use_Log =  1  \n"
        "quoted=\" padded \"\n"
        "single='x'\n"
        "half=\"open\n"
        "empty=\n"
        "no equals sign here\n"
        "; comment=5\n"
        "=no key\n"
        "dup=first\n"
        "DUP=second\n"
        "  [ spaced ]  \n"
        "k=v\n"
        "[main_setting]\n"
        "later=hidden\n"
        "[ÄÖ]\n"
        "Ü=latin1\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"MAIN_SETTING", "USE_LOG", "1"},        // case-insensitive, blanks trimmed
        {"main_setting", "quoted", " padded "},  // one pair of quotes removed
        {"MAIN_SETTING", "single", "x"},
        {"MAIN_SETTING", "half", "\"open"},  // unmatched quote kept
        {"MAIN_SETTING", "empty", ""},       // present, empty
        {"MAIN_SETTING", "no equals sign here", "<missing>"},
        {"MAIN_SETTING", "; comment", "<missing>"},
        {"MAIN_SETTING", "dup", "first"},        // first key of a name wins
        {"MAIN_SETTING", "later", "<missing>"},  // only the first section of a name is read
        {"", "top", "<missing>"},                // lines before any section belong to none
        {"spaced", "K", "v"},
        {"äö", "ü", "latin1"},  // Latin-1 letters fold too
        {"nosuch", "k", "<missing>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindOr(doc, c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_TRUE(doc.HasSection("SPACED"));
    EXPECT_FALSE(doc.HasSection("top"));
}

TEST(IniDocument, WriteReplacesOnlyTheValueAndKeepsEverythingElse) {
    const std::string original =
        "; settings written by hand\n"
        "[Game]\n"
        "  Game_Port = 20777   ; trailing text is part of the value\n"
        "odd line\n"
        "Other=1\n"
        "\n"
        "[Next]\n"
        "A=1\n";
    auto doc = IniDocument::Parse(original);
    ASSERT_TRUE(doc.Set("GAME", "OTHER", "2"));
    EXPECT_EQ(doc.Serialize(),
              "; settings written by hand\n"
              "[Game]\n"
              "  Game_Port = 20777   ; trailing text is part of the value\n"
              "odd line\n"
              "Other=2\n"
              "\n"
              "[Next]\n"
              "A=1\n");
    // Writing the value that is there changes nothing at all.
    auto same = IniDocument::Parse(original);
    ASSERT_TRUE(same.Set("game", "game_port", "20777   ; trailing text is part of the value"));
    EXPECT_EQ(same.Serialize(), original);
}

TEST(IniDocument, NewKeysGoAfterTheLastKeyOfTheSectionAndNewSectionsAtTheEnd) {
    auto doc = IniDocument::Parse("[A]\nx=1\n; about B\n\n[B]\ny=2");
    ASSERT_TRUE(doc.Set("a", "NEW", "3"));
    ASSERT_TRUE(doc.Set("C", "z", "4"));
    // The missing final line end of the original is not an obstacle for appended lines.
    EXPECT_EQ(doc.Serialize(), "[A]\nx=1\nNEW=3\n; about B\n\n[B]\ny=2\n\n[C]\nz=4\n");
    EXPECT_EQ(FindOr(doc, "c", "Z"), "4");

    auto empty = IniDocument::Parse("");
    ASSERT_TRUE(empty.Set("S", "k", "v"));
    EXPECT_EQ(empty.Serialize(), "[S]\nk=v\n");
}

TEST(IniDocument, ValuesThatNeedQuotesReadBackUnchanged) {
    const std::string values[] = {" lead", "trail ", "\"quoted\"", "'single'", "", "a=b;c", "x\"y"};
    for (const auto& v : values) {
        auto doc = IniDocument::Parse("");
        ASSERT_TRUE(doc.Set("S", "K", v));
        auto reread = IniDocument::Parse(doc.Serialize());
        EXPECT_EQ(FindOr(reread, "S", "K"), v) << doc.Serialize();
    }
}

TEST(IniDocument, AValueCannotAddLinesAndBadNamesAreRefused) {
    auto doc = IniDocument::Parse("[MAIN_SETTING]\nDEBUG=0\n[G]\n");
    ASSERT_TRUE(doc.Set("G", "GAME_USER", "me\r\n[MAIN_SETTING]\nDEBUG=1"));
    auto reread = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(FindOr(reread, "MAIN_SETTING", "DEBUG"), "0");
    EXPECT_EQ(FindOr(reread, "G", "GAME_USER"), "me  [MAIN_SETTING] DEBUG=1");

    EXPECT_FALSE(doc.Set("a]b", "k", "v"));
    EXPECT_FALSE(doc.Set("a\nb", "k", "v"));
    EXPECT_FALSE(doc.Set("", "k", "v"));
    EXPECT_FALSE(doc.Set("S", "k=x", "v"));
    EXPECT_FALSE(doc.Set("S", "", "v"));
    EXPECT_FALSE(doc.Set("S", "[k", "v"));
    EXPECT_FALSE(doc.Set("S", " k", "v"));
}

TEST(IniDocument, EraseSectionRemovesEverySectionOfThatName) {
    auto doc = IniDocument::Parse("[0]\na=1\n[1]\nb=2\n[0]\nc=3\n[2]\nd=4\n");
    EXPECT_TRUE(doc.EraseSection("0"));
    EXPECT_EQ(doc.Serialize(), "[1]\nb=2\n[2]\nd=4\n");
    EXPECT_FALSE(doc.EraseSection("0"));
    EXPECT_FALSE(doc.HasSection("0"));
}

TEST(IniDocument, ReadsUtf16AndUtf8WithBomAndKeepsTheLineEndStyle) {
    // "[S]\r\nk=é\r\n" as UTF-16LE with BOM.
    std::string le("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22);
    auto doc = IniDocument::Parse(le);
    EXPECT_EQ(doc.encoding(), IniDocument::Encoding::Utf16Le);
    EXPECT_EQ(FindOr(doc, "s", "K"), "\xC3\xA9");
    EXPECT_EQ(doc.Serialize(), "[S]\r\nk=\xC3\xA9\r\n");  // written as UTF-8, CRLF kept

    std::string be("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0v", 16);
    EXPECT_EQ(FindOr(IniDocument::Parse(be), "S", "k"), "v");

    auto bom = IniDocument::Parse("\xEF\xBB\xBF[S]\nk=v\n");
    EXPECT_EQ(FindOr(bom, "S", "k"), "v");
    EXPECT_EQ(bom.Serialize(), "\xEF\xBB\xBF[S]\nk=v\n");
}

TEST(IniDocument, EveryLineKeepsItsOwnLineEnd) {
    // A Windows file edited by hand on Linux can mix line ends; a save must not rewrite the
    // lines it did not touch. New lines take the style of the file's first line.
    struct Case {
        const char* original;
        const char* saved;
    };
    const Case cases[] = {
        {"[S]\nA=1\r\nB=2\r\n", "[S]\nA=9\r\nB=2\r\nC=3\n"},
        {"[S]\r\nA=1\nB=2", "[S]\r\nA=9\nB=2\r\nC=3\r\n"},
        {"[S]\nA=1", "[S]\nA=9\nC=3\n"},
        {"[S]\r\nC=0\r\nA=1", "[S]\r\nC=3\r\nA=9"},  // the last line stays unended
    };
    for (const auto& c : cases) {
        auto doc = IniDocument::Parse(c.original);
        ASSERT_TRUE(doc.Set("S", "A", "9"));
        ASSERT_TRUE(doc.Set("S", "C", "3"));
        EXPECT_EQ(doc.Serialize(), c.saved) << c.original;
    }
}

TEST(IniDocument, UndecodableBytesAfterAUtf8BomStayAsTheyWere) {
    // The mark says UTF-8, so bytes that are not are kept byte for byte in lines not written.
    const std::string original = "\xEF\xBB\xBF[S]\nGAME_USER=\x83\x65\x83\x58\n;\xFF\nk=1\n";
    auto doc = IniDocument::Parse(original);
    ASSERT_TRUE(doc.Set("S", "k", "2"));
    EXPECT_EQ(doc.Serialize(), "\xEF\xBB\xBF[S]\nGAME_USER=\x83\x65\x83\x58\n;\xFF\nk=2\n");
}

TEST(IniDocument, OverlongLinesAndManyKeysAreHandled) {
    std::string big = "[S]\nlong=" + std::string(200000, 'x') + "\n";
    for (int i = 0; i < 5000; ++i)
        big += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    auto doc = IniDocument::Parse(big);
    EXPECT_EQ(doc.Find("S", "long")->size(), 200000u);
    EXPECT_EQ(FindOr(doc, "s", "k4999"), "4999");
}

}  // namespace
}  // namespace settings
