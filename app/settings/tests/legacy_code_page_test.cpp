// Settings and language files carried over from Windows without a byte-order mark are written
// in the user's ANSI code page (Shift-JIS on Japanese systems). They must read with their
// Japanese text intact, and a save must turn the whole file into UTF-8 without losing it.
#include "settings/ini_document.h"
#include "settings/ini_file_lang.h"
#include "settings/ini_file_motion.h"
#include "settings/user_motion_list.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <platform/text.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Code page 932 bytes of the texts used below.
#define NIHONGO_SJIS "\x93\xFA\x96\x7B\x8C\xEA"  // 日本語
#define HYOUJI_SJIS "\x95\x5C\x8E\xA6"           // 表示 (second bytes include 0x5C)
#define SOFUTO_SJIS "\x83\x5C\x83\x74\x83\x67"   // ソフト
#define HANKAKU_SJIS "\xC3\xBD\xC4"              // ﾃｽﾄ (one byte each)
#define SOUKOU_SJIS "\x91\x96\x8D\x73"           // 走行
#define HAI_SJIS "\x82\xCD\x82\xA2"              // はい
#define TOUGE_SJIS "\x93\xBB"                    // 峠
#define NIHONGO_UTF8 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
#define SOUKOU_UTF8 "\xE8\xB5\xB0\xE8\xA1\x8C"
#define FFFD "\xEF\xBF\xBD"

std::string Value(const IniDocument& doc, std::string_view section, std::string_view key) {
    auto v = doc.Find(section, key);
    return v ? std::string(*v) : std::string("<missing>");
}

/// Sets an environment variable for the life of the object and restores the old value.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LegacyCodePage, FilesWithoutBomReadInTheRightEncoding) {
    using Enc = IniDocument::Encoding;
    struct Case {
        const char* what;
        std::string bytes;
        std::string key;
        std::string value;  // UTF-8
        Enc encoding;
    };
    const Case cases[] = {
        {"code page 932 kanji", "[S]\r\nTITLE=" NIHONGO_SJIS "\r\n", "TITLE", NIHONGO_UTF8,
         Enc::Legacy},
        {"second byte 0x5C and one-byte katakana",
         "[S]\nk=" HYOUJI_SJIS " " SOFUTO_SJIS " " HANKAKU_SJIS "\n", "k",
         "\xE8\xA1\xA8\xE7\xA4\xBA \xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88 "
         "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84",
         Enc::Legacy},
        {"valid UTF-8 stays UTF-8", "[S]\nk=" NIHONGO_UTF8 "\n", "k", NIHONGO_UTF8, Enc::Utf8},
        {"ASCII is UTF-8", "[S]\nk=plain\n", "k", "plain", Enc::Utf8},
        {"a byte invalid in both", "[S]\nk=a\x80z\n", "k", "a" FFFD "z", Enc::Legacy},
        {"an unassigned code-page pair among good text", "[S]\nk=" TOUGE_SJIS "\x85\x40\n", "k",
         "\xE5\xB3\xA0" FFFD "@", Enc::Legacy},
        {"a character cut off at the line end", "[S]\nk=\x82\xCD\x82\nj=x\n", "k",
         "\xE3\x81\xAF" FFFD, Enc::Legacy},
        // An earlier version saved written values as UTF-8 among untouched code-page lines.
        {"UTF-8 lines among code-page lines (1)",
         "[0]\nTITLE=" FFFD FFFD "\nID_IDENT=" SOUKOU_SJIS "\n", "TITLE", FFFD FFFD, Enc::Legacy},
        {"UTF-8 lines among code-page lines (2)",
         "[0]\nTITLE=" FFFD FFFD "\nID_IDENT=" SOUKOU_SJIS "\n", "ID_IDENT", SOUKOU_UTF8,
         Enc::Legacy},
        // A stray byte in a UTF-8 line: the code page would find more bad bytes in it.
        {"UTF-8 text with one stray byte", "[S]\nk=" NIHONGO_UTF8 " \xFF\n", "k",
         NIHONGO_UTF8 " " FFFD, Enc::Legacy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = IniDocument::Parse(c.bytes);
        EXPECT_EQ(Value(doc, c.bytes[1] == '0' ? "0" : "S", c.key), c.value);
        EXPECT_EQ(doc.encoding(), c.encoding);
    }
}

TEST(LegacyCodePage, ASaveWritesTheWholeFileAsUtf8) {
    auto doc = IniDocument::Parse("; " HYOUJI_SJIS "\r\n[S]\r\nTITLE=" NIHONGO_SJIS "\r\nk=1");
    ASSERT_TRUE(doc.Set("S", "k", "2"));
    const std::string saved = doc.Serialize();
    // No BOM, line ends kept, the untouched lines' text now in UTF-8.
    EXPECT_EQ(saved, "; \xE8\xA1\xA8\xE7\xA4\xBA\r\n[S]\r\nTITLE=" NIHONGO_UTF8 "\r\nk=2");
    auto again = IniDocument::Parse(saved);
    EXPECT_EQ(again.encoding(), IniDocument::Encoding::Utf8);
    EXPECT_EQ(Value(again, "S", "TITLE"), NIHONGO_UTF8);
}

TEST(LegacyCodePage, WrittenBytesThatAreNotUtf8CannotTurnTheFileIntoTheCodePage) {
    // Were "\x82\xA0" written as it is, the next read would take the whole file for code page
    // 932 and the UTF-8 title would come back as other characters.
    auto doc = IniDocument::Parse("[S]\nTITLE=" NIHONGO_UTF8 "\n");
    ASSERT_TRUE(doc.Set("S", "k", "a\x82\xA0"));
    auto again = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.encoding(), IniDocument::Encoding::Utf8);
    EXPECT_EQ(Value(again, "S", "TITLE"), NIHONGO_UTF8);
    EXPECT_EQ(Value(again, "S", "k"), Value(doc, "S", "k"));
    EXPECT_EQ(platform::Utf8ToUtf16(Value(again, "S", "k")), u"a\uFFFD\uFFFD");
}

TEST(LegacyCodePage, TheEnvironmentChoosesAnotherCodePage) {
    const std::string latin1 = "[S]\nk=caf\xE9\n";
    {
        ScopedEnv env("ORMCS_LEGACY_CODEPAGE", "CP1252");
        auto doc = IniDocument::Parse(latin1);
        EXPECT_EQ(Value(doc, "S", "k"), "caf\xC3\xA9");
        EXPECT_EQ(doc.encoding(), IniDocument::Encoding::Legacy);
    }
    {
        // A code page the system cannot convert: the bytes are read as before, unchanged.
        ScopedEnv env("ORMCS_LEGACY_CODEPAGE", "NO-SUCH-CODEPAGE-4711");
        auto doc = IniDocument::Parse(latin1);
        EXPECT_EQ(Value(doc, "S", "k"), "caf\xE9");
        EXPECT_EQ(doc.encoding(), IniDocument::Encoding::Utf8);
        EXPECT_EQ(doc.Serialize(), latin1);
    }
}

class LegacyFileTest : public ::testing::Test {
  protected:
    TempFolder dir;
};

TEST_F(LegacyFileTest, UserMotionTitlesSurviveLoadSaveAndOneKeyWrite) {
    const auto file = dir / "UserMotion.ini";
    WriteBytes(file, "; " HYOUJI_SJIS "\r\n[0]\r\nTITLE=" NIHONGO_SJIS
                     "\r\nID_PROCESS=acs.exe\r\nID_IDENT=" SOUKOU_SJIS "\r\nBODY_AVG=3\r\n");
    UserMotionList list;
    ASSERT_EQ(LoadUserMotions(list, dir.path()), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(platform::FixedView(list[0].TITLE), u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(platform::FixedView(list[0].vehicle.vehicleName), u"\u8D70\u884C");

    // One key written: every other line keeps its text, now as UTF-8.
    CIniFileSettingByVehicle ini;
    ASSERT_EQ(ini.BuildPath(dir.path()), 1);
    ASSERT_EQ(ini.WriteInt(u"0", u"BODY_AVG", 5), 1);
    EXPECT_EQ(ReadBytes(file),
              "; \xE8\xA1\xA8\xE7\xA4\xBA\r\n[0]\r\nTITLE=" NIHONGO_UTF8
              "\r\nID_PROCESS=acs.exe\r\nID_IDENT=" SOUKOU_UTF8 "\r\nBODY_AVG=5\r\n");

    // "Save all" writes the titles it read; they must come back as they were.
    ASSERT_EQ(SaveUserMotion(list, 0, true, dir.path()), 1);
    UserMotionList back;
    ASSERT_EQ(LoadUserMotions(back, dir.path()), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(platform::FixedView(back[0].TITLE), u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(platform::FixedView(back[0].vehicle.vehicleName), u"\u8D70\u884C");
    EXPECT_NE(ReadBytes(file).find("; \xE8\xA1\xA8\xE7\xA4\xBA\r\n"), std::string::npos);
}

TEST_F(LegacyFileTest, LanguageFileInTheCodePage) {
    std::filesystem::create_directories(dir / "Language");
    WriteBytes(dir / "Language/Language.ini",
               "[LANGUAGE]\r\nDLG_COMMON_MSG_OK=" HAI_SJIS "\r\nPOPUP_TASK_OPEN=x\x80y\r\n");
    CIniFileLang lang;
    ASSERT_EQ(lang.BuildPath(dir.path()), 1);
    ASSERT_EQ(lang.Load(), 1);
    EXPECT_EQ(lang.Text(LangId::DLG_COMMON_MSG_OK), u"\u306F\u3044");
    EXPECT_EQ(lang.Text(LangId::POPUP_TASK_OPEN), u"x\uFFFDy");
}

}  // namespace
}  // namespace settings
