// The key table against its generated reference, the plain-value editor through a Windows
// UTF-16 file, and the load review of hand-edited, missing and unusable files.

#include "settings/setting_keys.h"
#include "settings/hardware_setting_files.h"
#include "settings/ini_document.h"
#include "settings/ini_file_motion.h"
#include "settings/main_setting.h"
#include "settings/rig_safety_setting.h"
#include "settings/setting_check.h"
#include "settings/setting_editor.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace settings {
namespace {

using testing::TempFolder;

// Reads the raw bytes with no text conversion, so comparisons also see encoding and line-end
// differences.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next read.
    std::ofstream(p, std::ios::binary) << bytes;
}

/// UTF-16LE with BOM and CRLF line ends, as the Windows version's editors saved the file.
std::string Utf16File(const std::string& ascii) {
    // Only right for ASCII input, where each character is its byte followed by a zero: "a\n"
    // becomes FF FE 61 00 0D 00 0A 00.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        if (c == '\n')
            out += std::string("\r\0", 2);
        out += c;
        out += '\0';
    }
    return out;
}

TEST(SettingKeysTest, ReferenceDocumentMatchesTheKeyTable) {
    const std::filesystem::path doc =
        std::filesystem::path(RIG_SOURCE_DIR) / "docs" / "settings-reference.md";
    const std::string generated = SettingsReferenceMarkdown();
    // With RIG_UPDATE_REFERENCE=1 the document is rewritten first, so the comparison then passes
    // against the freshly generated text.
    if (const char* update = std::getenv("RIG_UPDATE_REFERENCE"); update && *update == '1')
        WriteBytes(doc, generated);
    EXPECT_EQ(ReadBytes(doc), generated)
        << "docs/settings-reference.md drifted from the key table: regenerate it with "
           "`rig-settings reference > docs/settings-reference.md`";
}

// Saving the default COM and actuator records and one main flag into an empty folder writes more
// than 200 entries; each must be in the key table, and the defaults must raise no check warnings.
TEST(SettingKeysTest, EveryKeyTheRecordsWriteIsKnownAndTheDefaultsPassTheCheck) {
    TempFolder folder;
    CIniFileComSetting com;
    CIniFileActuatorSetting actuator;
    ASSERT_EQ(com.BuildPath(folder.path()), 1);
    ASSERT_EQ(actuator.BuildPath(folder.path()), 1);
    CIniFileMainSetting main;
    ASSERT_EQ(main.BuildPath(folder.path()), 1);
    ASSERT_EQ(com.Save(DefaultComSetting()), 1);
    ASSERT_EQ(actuator.Save(DefaultActuatorSetting()), 1);
    ASSERT_EQ(main.SaveUseUserMotion(1), 1);
    IniDocument doc = IniDocument::Parse(ReadBytes(folder.path() / "Setting.ini"));
    ASSERT_GT(doc.Entries().size(), 200u);
    for (const auto& e : doc.Entries())
        EXPECT_NE(FindKeyDef(e.section, e.key), nullptr) << e.section << "." << e.key;
    EXPECT_TRUE(CheckSettingDocument(doc).empty());
}

// The readers themselves, not a list kept beside them: every key any loader of Setting.ini
// asks for must be in the table, in the encoding the loader reads it with, or the editor
// refuses it and lists it raw.
TEST(SettingKeysTest, EveryKeyTheLoadersReadIsInTheTableWithTheEncodingTheyReadItIn) {
    TempFolder folder;
    // Collects the reads made by the five loaders below; the results of the first four loads are
    // not checked, because the folder is empty and only the keys asked for matter.
    KeyReadLog log;
    CIniFileMainSetting main;
    CIniFileComSetting com;
    CIniFileActuatorSetting actuator;
    CIniFileRigSafety safety;
    CIniFileSetting game;
    ASSERT_EQ(main.BuildPath(folder.path()), 1);
    ASSERT_EQ(com.BuildPath(folder.path()), 1);
    ASSERT_EQ(actuator.BuildPath(folder.path()), 1);
    ASSERT_EQ(safety.BuildPath(folder.path()), 1);
    ASSERT_EQ(game.BuildPath(folder.path()), 1);
    MainSetting mainRecord{};
    ComSetting comRecord{};
    ActuatorSetting actuatorRecord{};
    RigSafetySetting safetyRecord;
    tagSETTING_DATA gameRecord{};
    main.Load(&mainRecord);
    com.Load(&comRecord);
    actuator.Load(&actuatorRecord);
    safety.Load(&safetyRecord);
    // The record is passed as both destination and defaults, so nothing else has to be built for a
    // section that is not in the file.
    ASSERT_EQ(game.Load(u"f1_2020.exe", &gameRecord, &gameRecord), 1);

    const std::vector<KeyReadLog::Read> reads = log.reads();
    ASSERT_GT(reads.size(), 300u);
    for (const KeyReadLog::Read& r : reads) {
        SCOPED_TRACE(r.section + "." + r.key);
        const KeyDef* def = FindKeyDef(r.section, r.key);
        ASSERT_NE(def, nullptr) << "read by the program but unknown to rig-settings";
        // Whole-number reads need Int keys, text reads need String keys, and struct reads need one
        // of the two encoded forms, Double or Address.
        switch (r.kind) {
            case KeyReadLog::Kind::Int:
                EXPECT_EQ(def->encoding, KeyEncoding::Int);
                break;
            case KeyReadLog::Kind::Text:
                EXPECT_EQ(def->encoding, KeyEncoding::String);
                break;
            case KeyReadLog::Kind::Struct:
                EXPECT_TRUE(def->encoding == KeyEncoding::Double ||
                            def->encoding == KeyEncoding::Address);
                break;
        }
    }
}

TEST(SettingKeysTest, ShiftShockKeysAreSetAndListedAsPlainValues) {
    TempFolder folder;
    const auto file = folder.path() / "Setting.ini";
    // An empty return means the assignment was accepted and written.
    ASSERT_EQ(SetPlainValue(file, "f1_2020.exe.SHIFTSHOCK_RATE_2=1.5"), "");
    ASSERT_EQ(SetPlainValue(file, "f1_2020.exe.SHIFTSHOCK_TIMER_6=120"), "");
    ASSERT_EQ(SetPlainValue(file, "f1_2020.exe.SHIFTSHOCK_VALID=1"), "");
    // Shift shock has six gears, so SHIFTSHOCK_RATE_7 is refused; "strong" is refused because it
    // is not a number.
    EXPECT_NE(SetPlainValue(file, "f1_2020.exe.SHIFTSHOCK_RATE_7=1"), "");  // six gears
    EXPECT_NE(SetPlainValue(file, "f1_2020.exe.SHIFTSHOCK_RATE_2=strong"), "");

    IniDocument doc = IniDocument::Parse(ReadBytes(file));
    const auto stored = doc.Find("f1_2020.exe", "SHIFTSHOCK_RATE_2");
    ASSERT_TRUE(stored.has_value());
    const KeyDef* rate = FindKeyDef("f1_2020.exe", "SHIFTSHOCK_RATE_2");
    ASSERT_NE(rate, nullptr);
    // The file holds the encoded form: it decodes back to "1.5", and the check does not warn about
    // a plainly written value.
    EXPECT_EQ(DecodeStoredValue(*rate, *stored), "1.5");
    EXPECT_TRUE(CheckSettingDocument(doc).empty());

    CIniFileSetting game;
    ASSERT_EQ(game.BuildPath(folder.path()), 1);
    tagSETTING_DATA loaded{};
    ASSERT_EQ(game.Load(u"f1_2020.exe", &loaded, &loaded), 1);
    // Key numbers start at 1: SHIFTSHOCK_RATE_2 lands in index 1 and SHIFTSHOCK_TIMER_6 in index
    // 5.
    EXPECT_EQ(loaded.shiftShock.SHIFTSHOCK_RATE[1], 1.5);
    EXPECT_EQ(loaded.shiftShock.SHIFTSHOCK_TIMER[5], 120);
    EXPECT_EQ(loaded.shiftShock.SHIFTSHOCK_VALID, 1);
}

TEST(SettingKeysTest, SetRoundTripsEachEncodedKindThroughAUtf16FileKeepingForeignLines) {
    struct Case {
        const char* assignment;
        const char* section;
        const char* key;
        const char* plain;
    };
    // The cases cover a lower-case section name matched to COM_SETTING, an address, a double, a
    // value with spaces and parentheses, and the last actuator slot, 32.
    const Case cases[] = {
        {"COM_SETTING.TCP_PORT=60200", "COM_SETTING", "TCP_PORT", "60200"},
        {"com_setting.TCP_IP=192.168.0.20", "COM_SETTING", "TCP_IP", "192.168.0.20"},
        {"f1_2020.exe.BODY_RATE_FR=10.25", "f1_2020.exe", "BODY_RATE_FR", "10.25"},
        {"COM_SETTING.ECAT_DEVICE_NAME=enp3s0 (left)", "COM_SETTING", "ECAT_DEVICE_NAME",
         "enp3s0 (left)"},
        {"ACTUATOR_SETTING.INF_AXISNO_32=8", "ACTUATOR_SETTING", "INF_AXISNO_32", "8"},
    };
    TempFolder folder;
    const auto file = folder.path() / "Setting.ini";
    // The file starts as UTF-16 with CRLF. The comment, the unknown MY_NOTE key and the OTHER
    // section must survive every rewrite below.
    WriteBytes(file, Utf16File("; kept comment\n[COM_SETTING]\nTYPE=1\nMY_NOTE=hello\n"
                               "[f1_2020.exe]\nGAME_PORT=20777\n[OTHER]\nx=y\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        ASSERT_EQ(SetPlainValue(file, c.assignment), "");
        IniDocument doc = IniDocument::Parse(ReadBytes(file));
        auto stored = doc.Find(c.section, c.key);
        ASSERT_TRUE(stored.has_value());
        const KeyDef* def = FindKeyDef(c.section, c.key);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(DecodeStoredValue(*def, *stored), std::string(c.plain));
    }
    IniDocument doc = IniDocument::Parse(ReadBytes(file));
    // lines() yields each line without its line end.
    EXPECT_EQ(doc.lines().front(), "; kept comment");
    EXPECT_EQ(doc.Find("COM_SETTING", "TYPE"), "1");
    EXPECT_EQ(doc.Find("COM_SETTING", "MY_NOTE"), "hello");
    EXPECT_EQ(doc.Find("f1_2020.exe", "GAME_PORT"), "20777");
    EXPECT_EQ(doc.Find("OTHER", "x"), "y");
    // The stored forms, not the plain text, are in the file.
    EXPECT_EQ(doc.Find("COM_SETTING", "TCP_IP"), "1400A8C07C");
    // And the program's own loader reads what the editor wrote.
    CIniFileComSetting com;
    ASSERT_EQ(com.BuildPath(folder.path()), 1);
    ComSetting loaded{};
    ASSERT_EQ(com.Load(&loaded), 1);
    // The program's own loader turns the stored address form into the packed value.
    EXPECT_EQ(loaded.TCP_IP, 0xC0A80014u);
    EXPECT_EQ(loaded.TCP_PORT, 60200);
    EXPECT_EQ(loaded.TYPE, 1);
}

TEST(SettingKeysTest, SetRefusesUnknownKeysAndValuesOutsideTheirRangeWithoutWriting) {
    struct Case {
        const char* assignment;
        const char* message;
    };
    const Case cases[] = {
        {"COM_SETTING.TCP_PORT=70000", "TCP_PORT takes 0-65535"},
        {"COM_SETTING.BAUDRATE=115200", "did you mean BOUDRATE?"},
        {"COM_SETTING.BOUDRATE=123", "BOUDRATE takes 0, 250000 or 1000000"},
        {"ACTUATOR_SETTING.OM=7", "OM takes 1-5"},
        {"COM_SETTING.TCP_IP=127.0.0", "TCP_IP takes IPv4 address"},
        {"f1_2020.exe.BODY_RATE_FR=fast", "BODY_RATE_FR takes any number"},
        {"COM_SETTING.TYPE=tcp",
         "TYPE takes 0-3 (transport: 0 serial, 1 TCP/IP, 2 EtherCAT, 3 Motionnet)"},
        {"COM_SETING.TYPE=1", "section COM_SETING is not read: did you mean COM_SETTING.TYPE?"},
        {"MAIN_SETTING.USE_LOG=2", "USE_LOG takes 0-1"},
        {"TYPE=1", "expected SECTION.KEY=VALUE"},
    };
    TempFolder folder;
    const auto file = folder.path() / "Setting.ini";
    WriteBytes(file, "[COM_SETTING]\nTYPE=0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        // The message is matched as a substring. The streamed call runs only when the expectation
        // fails, to show the whole reply.
        EXPECT_NE(SetPlainValue(file, c.assignment).find(c.message), std::string::npos)
            << SetPlainValue(file, c.assignment);
    }
    // Every case was refused, so the file is still byte for byte what was written.
    EXPECT_EQ(ReadBytes(file), "[COM_SETTING]\nTYPE=0\n");
}

// Each text must give exactly one warning containing the expected words, or none at all; a section
// written twice gives one warning, not one per key.
TEST(SettingKeysTest, CheckNamesEveryHandEditingMistakeOnce) {
    struct Case {
        const char* text;
        const char* warning;  ///< nullptr: no warning
    };
    const Case cases[] = {
        {"[COM_SETTING]\nBAUDRATE=115200\n",
         "BAUDRATE is not a known key and is ignored: did "
         "you mean BOUDRATE?"},
        {"[COM_SETTING]\nBOUDRATE=123\n", "the board does not use this rate"},
        {"[COM_SETTING]\nBOUDRATE=1000000\n", nullptr},
        {"[COM_SETTING]\nTCP_IP=127.0.0.2\n", "is written plainly but is stored encoded"},
        {"[COM_SETTING]\nTCP_IP=0200007F82\n", "fails its checksum"},
        {"[f1_2020.exe]\nBODY_RATE_FR=10.0\n", "is written plainly but is stored encoded"},
        {"[COM_SETTING]\nTYPE=tcp\n",
         "TYPE=tcp is not a whole number and reads as 0 (transport: 0 serial, 1 TCP/IP"},
        {"[COM_SETTING]\nTYPE=9\n", "TYPE=9 is out of range (0-3)"},
        {"[ACTUATOR_SETTING]\nOM=7\n", "OM=7 is out of range (1-5)"},
        {"[COM_SETING]\nTYPE=1\n", "section [COM_SETING] is not read: did you mean [COM_SETTING]?"},
        {"[COM_SETTING]\nTYPE=1\n[COM_SETTING]\nTYPE=0\n", "only the first is read"},
        {"[f1_2020.exe]\nSHIFTSHOCK_VALID=1\nGAME_PORT=20777\n", nullptr},
        {"[f1_2020.exe]\nSHIFTSHOCK_RATE_2=1.5\n", "is written plainly but is stored encoded"},
        {"[f1_2020.exe]\nSHIFTSHOCK_RATE_7=3FF00000000000003F\n",
         "[f1_2020.exe] SHIFTSHOCK_RATE_7 is not a known key and is ignored"},
        {"[f1_2020.exe]\nGAME_PROT=20777\n", "did you mean GAME_PORT?"},
        {"[MAIN_SETTING]\nUSE_LOGG=1\n", "did you mean USE_LOG?"},
        {"[MAIN_SETTING]\nUSE_LOG=1\nPLUGSETUPEXE=plugsetup\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto warnings = CheckSettingDocument(IniDocument::Parse(c.text));
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        // ASSERT stops the case here, so warnings[0] is never read from an empty list.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST(SettingKeysTest, ReviewSaysWhenTheFileIsMissingUnusableOrUnreadable) {
    TempFolder folder;
    const auto file = folder.path() / "Setting.ini";
    // With no file there is one note, and it names the path and says that defaults apply.
    auto notes = ReviewSettingFile(file);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("no Setting.ini yet: defaults apply (serial link"), std::string::npos);
    EXPECT_NE(notes[0].find(file.string()), std::string::npos);

    // The length 13 is given explicitly because the literal holds NUL bytes that the plain
    // constructor would cut off.
    WriteBytes(file, std::string("\x01\x02garbage\xff\n\0\0", 13));
    notes = ReviewSettingFile(file);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("holds no settings the program can use: defaults apply"),
              std::string::npos);

    // Root ignores permission bits, so the unreadable case runs only for other users.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        notes = ReviewSettingFile(file);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("could not be read (Permission denied): defaults apply"),
                  std::string::npos)
            << notes[0];
        // Gives the owner read and write back before the file is removed and replaced below.
        chmod(file.c_str(), 0600);
    }
    std::filesystem::remove(file);
    // A folder now stands where Setting.ini should be.
    std::filesystem::create_directory(file);
    notes = ReviewSettingFile(file);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("is a folder"), std::string::npos);
}

}  // namespace
}  // namespace settings
