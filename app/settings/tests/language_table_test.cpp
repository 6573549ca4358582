/*
 * Checks the built-in language table and the CIniFileLang loader. The table must have 258 unique
 * keys, with each group at fixed load-order positions and LangId values matching table indexes.
 * Two digests pin down every key name and every default text. Defaults are looked up under keys
 * spelled as they stand. Loading Language/Language.ini must replace only the texts it names, in
 * UTF-8 or UTF-16 files.
 */
#include "settings/ini_file_lang.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <platform/text.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace settings {
namespace {

using testing::TempFolder;
using testing::Utf16LeWithBom;
using testing::WriteBytes;

TEST(LangTableKeys, HasTheKeysInLoadOrder) {
    const auto& table = LangTable();
    // The unique-set size equal to the table size proves no key appears twice.
    ASSERT_EQ(table.size(), 258u);
    std::set<std::u16string> unique;
    for (const auto& e : table)
        unique.insert(e.key);
    EXPECT_EQ(unique.size(), 258u);

    // The first and last key of every group, at their load-order positions.
    struct Pos {
        size_t index;
        const char16_t* key;
    };
    // Each group is pinned by its first and last key, so inserting, removing or moving an entry
    // shifts a position here.
    const Pos positions[] = {
        {0, u"DLG_COMMON_MSG_OK"},
        {16, u"DLG_COMMON_MSG_INIT"},
        {17, u"DLG_MAIN_MSG_STOP"},
        {32, u"DLG_MAIN_TAB_SETTING"},
        {33, u"DLG_SOFT_IN_USER_SET"},
        {43, u"DLG_SOFT_MSG_MANAGEMENT_PW_INVALID"},
        {44, u"DLG_MOTIONEDIT_IN_ADD"},
        {47, u"DLG_MOTIONSET_MODE_NOMOVE"},
        {88, u"DLG_MOTIONSET_IN_BASE_MULTI9"},
        {89, u"TAB_STATUS_IN_STEP"},
        {107, u"TAB_STATUS_IN_NG"},
        {108, u"TAB_SUPPORT_IN_PLACE"},
        {120, u"TAB_ADDON_IN_ADDON_NAME"},
        {123, u"TAB_SETING_IN_SETTIGN"},
        {130, u"TAB_SETING_IN_FIRMWARE_UPDATE"},
        {131, u"DLG_COM_IN_SERIAL_SEL"},
        {149, u"DLG_ACTUATORSET_MODE_01"},
        {181, u"DLG_ACTUATORSET_IN_EFFECT_DATA02"},
        {182, u"DLG_PLUGSETUP_IN_PLUGIN_SOFT"},
        {206, u"DLG_RMS_SERVER_TAB_STATUS"},
        {251, u"DLG_RMS_SERVER_TAB_SETTING_LOG_LV_INFO"},
        {252, u"POPUP_TASK_OPEN"},
        {255, u"DLG_IP_SEARCH_TAB_IP"},
        {257, u"DLG_IP_SEARCH_TAB_VERSION"},
    };
    for (const auto& p : positions) {
        EXPECT_EQ(std::u16string(table[p.index].key), p.key) << p.index;
    }
    // A LangId converted to an integer is the index into the table.
    EXPECT_EQ(static_cast<size_t>(LangId::DLG_MAIN_MSG_STOP), 17u);
    EXPECT_EQ(static_cast<size_t>(LangId::DLG_IP_SEARCH_TAB_VERSION), 257u);
}

/// FNV-1a (64 bit) over the UTF-16LE bytes of each text and a two-byte terminator after each.
uint64_t Digest(const std::vector<std::u16string_view>& texts) {
    uint64_t h = 0xcbf29ce484222325u;
    auto byte = [&h](unsigned b) {
        h ^= b;
        h *= 0x100000001b3u;
    };
    for (std::u16string_view t : texts) {
        for (char16_t u : t) {
            // The low byte goes first, which gives the same bytes as UTF-16LE on any host.
            byte(u & 0xFFu);
            byte(static_cast<unsigned>(u) >> 8);
        }
        // The terminator keeps texts apart, so ("ab", "c") and ("a", "bc") hash differently.
        byte(0);
        byte(0);
    }
    return h;
}

TEST(LangTableKeys, EveryKeyAndDefaultInLoadOrder) {
    // Digests of the 258 key names and of the 258 English texts, in load order, taken from the
    // reference key table: a swapped pair, a changed letter or blank anywhere changes them.
    std::vector<std::u16string_view> keys, texts;
    for (const auto& e : LangTable()) {
        keys.emplace_back(e.key);
        texts.emplace_back(e.defaultText);
    }
    // Any edit to a key or text, or to their order, changes these values, so they must be updated
    // together with the table.
    EXPECT_EQ(Digest(keys), 0x350b37a899225449u);
    EXPECT_EQ(Digest(texts), 0xbca2c034e04d31a8u);
}

TEST(LangTableKeys, DefaultsThatAreEasyToGetWrong) {
    CIniFileLang lang;
    struct Case {
        const char16_t* key;
        const char16_t* text;
    };
    // Keys and texts are checked with their spelling as it stands; a corrected spelling would no
    // longer be found.
    const Case cases[] = {
        {u"TAB_SETING_IN_SETTIGN", u"Setting"},
        {u"TAB_SUPPORT_IN_ROOL_PITCH", u"Roll and pitch"},
        {u"TAB_ADDON_IN_DECSRIPTION", u"Description"},
        {u"DLG_SOFT_IN_PORT_NAM", u"Port number:"},
        {u"DLG_COM_IN_ATUO_SEARCH_ECAT", u"Auto search"},
        {u"DLG_PLUGSETUP_MSG_SEL_PLGIN_SOFT",
         u"Please select the software you want to install the Plugin"},
        {u"DLG_RMS_SERVER_TAB_STATUS_SETTNG_READ", u"Setting read"},
        {u"DLG_PLUGSETUP_MSG_OVER_VIEW",
         u"It may be necessary to install a plug-in for interlocking operation with ORMIX "
         u"series.Please install the plug-in when using the corresponding software. "},
        {u"DLG_COMMON_MSG_BROWS", u"Brows"},
        {u"DLG_COMMON_MSG_CAN_NOT_BE_USE", u"Can not be use."},
        {u"POPUP_TASK_CLOSE", u"Exit"},
        {u"DLG_PLUGSETUP_IN_PLUGIN_OK", u":Plugin installation OK"},
        {u"DLG_RMS_SERVER_TAB_SETTING_MEM_READ_INTERVAL_INFO",
         u"It specifies the memory access interval in millisecons"},
        {u"DLG_MOTIONSET_IN_SEAT_MOVING_AVG", u"Moving average(L,R Gravity)"},
        {u"DLG_MAIN_IN_SELECT", u"----Please select----"},
        {u"DLG_ACTUATORSET_MODE_03", u"ORMIX-L"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lang.Text(std::u16string_view(c.key)), c.text);
    // The trailing blank of this text must survive storage.
    EXPECT_EQ(lang.Text(LangId::DLG_PLUGSETUP_MSG_OVER_VIEW).back(), u' ');
    // Looking up an unknown key name gives an empty text rather than an error.
    EXPECT_TRUE(lang.Text(std::u16string_view(u"TAB_SETTING_IN_SETTING")).empty());
    // Index 258 is one past the last entry and also gives an empty text.
    EXPECT_TRUE(lang.Text(size_t{258}).empty());
}

// Write places the file at Language/Language.ini under the temporary folder. Load builds the path
// from that folder and loads it. CountNonDefault counts the texts that differ from their table
// defaults.
class LanguageFileTest : public ::testing::Test {
  protected:
    void Write(const std::string& text) {
        std::filesystem::create_directories(dir / "Language");
        WriteBytes(dir / "Language/Language.ini", text);
    }
    void Load() {
        ASSERT_EQ(lang.BuildPath(dir.path()), 1);
        ASSERT_EQ(lang.Load(), 1);
    }
    int CountNonDefault() const {
        int n = 0;
        for (size_t i = 0; i < kLangTextCount; ++i) {
            if (lang.Text(i) != LangTable()[i].defaultText)
                ++n;
        }
        return n;
    }
    TempFolder dir;
    CIniFileLang lang;
};

TEST_F(LanguageFileTest, NoLanguageFolderGivesEveryDefault) {
    // Load still returns 1 when the language file is absent.
    Load();
    EXPECT_EQ(CountNonDefault(), 0);
}

TEST_F(LanguageFileTest, OneKeyReplacesOneText) {
    Write("[LANGUAGE]\nDLG_COMMON_MSG_OK=\xE3\x81\xAF\xE3\x81\x84\n");  // "hai" in hiragana
    Load();
    EXPECT_EQ(lang.Text(LangId::DLG_COMMON_MSG_OK), u"\u306F\u3044");
    EXPECT_EQ(CountNonDefault(), 1);
}

TEST_F(LanguageFileTest, EmptyValuesLongValuesAndMisspeltKeys) {
    Write(
        "[OTHER]\nDLG_MAIN_TAB_ADDON=wrong section\n"
        "[language]\n"
        "DLG_MAIN_MSG_STOP=\n"
        "dlg_main_msg_prep=Prep\n"              // key letter case does not matter
        "TAB_SETTING_IN_SETTING=Not the key\n"  // the correct spelling is the wrong key
        "TAB_SETING_IN_SETTIGN=Einstellung\n"
        "DLG_MAIN_IN_EDIT=" +
        std::string(600, 'e') +
        "\n"
        "DLG_MAIN_IN_SOFT_SET=\"  padded  \"\n");
    Load();
    // An empty value keeps the default instead of blanking the text.
    EXPECT_EQ(lang.Text(LangId::DLG_MAIN_MSG_STOP), u"Stop");
    EXPECT_EQ(lang.Text(LangId::DLG_MAIN_MSG_PREP), u"Prep");
    EXPECT_EQ(lang.Text(LangId::TAB_SETING_IN_SETTIGN), u"Einstellung");
    // The 600-character value is cut to 511 characters.
    EXPECT_EQ(lang.Text(LangId::DLG_MAIN_IN_EDIT), std::u16string(511, u'e'));
    // One pair of quotes is removed and the blanks inside them are kept.
    EXPECT_EQ(lang.Text(LangId::DLG_MAIN_IN_SOFT_SET), u"  padded  ");
    // A key under a section other than LANGUAGE is ignored, whatever its case.
    EXPECT_EQ(lang.Text(LangId::DLG_MAIN_TAB_ADDON), u"Addon");
    // The four changes are Prep, Einstellung, the cut value and the padded value; the misspelt key
    // and the empty value add nothing.
    EXPECT_EQ(CountNonDefault(), 4);
}

TEST_F(LanguageFileTest, Utf16FileAndUnreadableBytes) {
    Write(Utf16LeWithBom("[LANGUAGE]\r\nPOPUP_TASK_OPEN=Oeffnen\r\n"));
    Load();
    EXPECT_EQ(lang.Text(LangId::POPUP_TASK_OPEN), u"Oeffnen");

    // A fresh object reads the rewritten file, so nothing from the first load can carry over.
    CIniFileLang other;
    Write("[LANGUAGE]\nPOPUP_TASK_OPEN=\xFF\xFE\x80\n");
    ASSERT_EQ(other.BuildPath(dir.path()), 1);
    ASSERT_EQ(other.Load(), 1);
    // Each of the three bytes that are not valid UTF-8 becomes one replacement character.
    EXPECT_EQ(other.Text(LangId::POPUP_TASK_OPEN).size(), 3u);  // replacement characters
}

}  // namespace
}  // namespace settings
