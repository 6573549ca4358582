/*
 * Exercises CIniFileBase against real files in a temporary folder. The cases cover integer and
 * string reads, the hex-with-checksum struct format and atomic replacement of the file. Created
 * files get private permissions and existing ones keep theirs. Changes made by other instances and
 * threads are merged, and failed, unreadable, read-only and symlinked files are handled. Write
 * batches defer everything to one Commit.
 */
#include "settings/ini_file_base.h"

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Each test gets a fresh folder and a path set on ini, but no file; it exists only after Write or
// a successful write call.
class IniFileBaseTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ini.SetFilePath(file), 1); }
    void Write(const std::string& text) { WriteBytes(file, text); }

    TempFolder dir;
    std::filesystem::path file = dir / "Setting.ini";
    CIniFileBase ini;
};

TEST(IniProfileInt, ParsesLikeTheProfileFunctions) {
    struct Case {
        const char* text;
        int value;
    };
    // Digits are read up to the first non-digit, and the result wraps modulo 2^32: 99999999999 −
    // 23 × 4294967296 = 1215752191, and 4294967295 becomes -1. "0x10" stops at the x, giving 0.
    const Case cases[] = {{"2", 2},           {"abc", 0},
                          {"  -17", -17},     {"+5", 5},
                          {"12abc", 12},      {"0x10", 0},
                          {"-", 0},           {"2147483647", INT_MAX},
                          {"4294967295", -1}, {"99999999999", 1215752191}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseProfileInt(c.text), c.value) << c.text;
}

TEST_F(IniFileBaseTest, ReadIntTellsMissingKeysFromPresentOnes) {
    Write("[S]\nTWO=2\nTEXT=abc\nEMPTY=\nNEG=-3\n");
    struct Case {
        const char16_t* key;
        int ok;
        int value;
    };
    // A failed read leaves out at 99 rather than storing the default 7, so callers must preset out
    // themselves.
    const Case cases[] = {
        {u"two", 1, 2},   {u"TEXT", 1, 0},    // present but not a number reads 0
        {u"NEG", 1, -3},  {u"EMPTY", 0, 99},  // an empty value reads as the default: missing
        {u"NONE", 0, 99},
    };
    for (const auto& c : cases) {
        int out = 99;
        EXPECT_EQ(ini.ReadInt(u"s", c.key, 7, &out), c.ok);
        EXPECT_EQ(out, c.value);
    }
    int out = 0;
    // A null section, key or out pointer returns 0 before the file is consulted.
    EXPECT_EQ(ini.ReadInt(nullptr, u"TWO", 0, &out), 0);
    EXPECT_EQ(ini.ReadInt(u"S", nullptr, 0, &out), 0);
    EXPECT_EQ(ini.ReadInt(u"S", u"TWO", 0, nullptr), 0);
}

TEST_F(IniFileBaseTest, ReadStringUsesTheDefaultOnlyForAMissingKeyAndCuts) {
    Write("[S]\nNAME=abcdef\nEMPTY=\n");
    char16_t buf[4];
    // A buffer of 4 holds three characters and the terminator, so "abcdef" comes back cut to
    // "abc".
    EXPECT_EQ(ini.ReadString(u"S", u"NAME", u"d", buf, 4), 1);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(ini.ReadString(u"S", u"MISSING", u"dflt", buf, 4), 1);
    EXPECT_EQ(std::u16string(buf), u"dfl");
    // The key exists with an empty value, so the default is not used: the result is 0 and the
    // buffer is empty.
    EXPECT_EQ(ini.ReadString(u"S", u"EMPTY", u"dflt", buf, 4), 0);  // present: no default
    EXPECT_EQ(std::u16string(buf), u"");
    EXPECT_EQ(ini.ReadString(u"S", u"MISSING", u"", buf, 4), 0);
    EXPECT_EQ(ini.ReadString(u"S", u"NAME", u"", nullptr, 4), 0);
    // A null buffer or a zero size returns 0.
    EXPECT_EQ(ini.ReadString(u"S", u"NAME", u"", buf, 0), 0);
}

TEST(IniStructValue, EncodesBytesAndChecksum) {
    const unsigned char ip[4] = {0x0A, 0x00, 0xA8, 0xC0};
    // Each byte becomes two upper-case hex digits, followed by one checksum byte, the byte sum
    // modulo 256. For example, 0x0A + 0x00 + 0xA8 + 0xC0 = 0x172, giving 72. For 1.0, 0xF0 + 0x3F
    // = 0x12F, giving 2F.
    EXPECT_EQ(EncodeStructValue(ip, 4), "0A00A8C072");
    double one = 1.0;
    EXPECT_EQ(EncodeStructValue(&one, 8), "000000000000F03F2F");

    unsigned char out[4] = {1, 2, 3, 4};
    EXPECT_TRUE(DecodeStructValue("0a00a8c072", out, 4));  // lower-case digits accepted
    EXPECT_EQ(std::memcmp(out, ip, 4), 0);
    // These fail, in order, on a wrong checksum, a missing checksum, one byte too many, a non-hex
    // digit, and empty text. keep[0] staying 9 shows a failed decode writes nothing.
    const char* bad[] = {"0A00A8C073", "0A00A8C0", "0A00A8C07200", "0A00A8CG72", ""};
    for (const char* b : bad) {
        unsigned char keep[4] = {9, 9, 9, 9};
        EXPECT_FALSE(DecodeStructValue(b, keep, 4)) << b;
        EXPECT_EQ(keep[0], 9);
    }
}

TEST_F(IniFileBaseTest, StructReadFailsForEditedDigits) {
    // EDITED changes F0 to F1 without fixing the checksum. SHORT has too few digits for a double.
    Write("[S]\nGOOD=000000000000F03F2F\nEDITED=000000000000F13F2F\nSHORT=00\n");
    double v = 5.0;
    EXPECT_EQ(ini.ReadStruct(u"S", u"good", &v, sizeof v), 1);
    EXPECT_EQ(v, 1.0);
    v = 5.0;
    EXPECT_EQ(ini.ReadStruct(u"S", u"EDITED", &v, sizeof v), 0);
    EXPECT_EQ(ini.ReadStruct(u"S", u"SHORT", &v, sizeof v), 0);
    EXPECT_EQ(ini.ReadStruct(u"S", u"MISSING", &v, sizeof v), 0);
    // None of the failed reads touched v.
    EXPECT_EQ(v, 5.0);
}

TEST_F(IniFileBaseTest, WritesCreateTheFileAndReplaceItWithoutTemporaryLeftovers) {
    EXPECT_EQ(ini.WriteInt(u"S", u"A", -12), 1);
    EXPECT_EQ(ini.WriteString(u"S", u"B", u"text"), 1);
    EXPECT_EQ(ReadBytes(file), "[S]\nA=-12\nB=text\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Mode 0600 applies only when the write creates the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a new settings file is private to the user

    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(ini.WriteInt(u"S", u"A", 1), 1);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // an existing file keeps its permissions
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // A single entry in the folder shows that the temporary file used for replacement was renamed,
    // not left behind.
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileBaseTest, SeesChangesMadeByOthersBetweenCalls) {
    Write("[S]\nA=1\n");
    int v = 0;
    ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
    EXPECT_EQ(v, 1);
    // The size change lets the next read notice the new content even where timestamps are too
    // coarse to differ.
    Write("[S]\nA=22\n");  // a different size, so even a coarse clock shows the change
    ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
    EXPECT_EQ(v, 22);

    CIniFileBase other;
    ASSERT_EQ(other.SetFilePath(file), 1);
    ASSERT_EQ(other.WriteInt(u"S", u"B", 3), 1);
    // ini must reload the file before writing C, or its older copy would drop the B written by
    // other.
    ASSERT_EQ(ini.WriteInt(u"S", u"C", 4), 1);  // must not lose B
    EXPECT_EQ(ReadBytes(file), "[S]\nA=22\nB=3\nC=4\n");
}

TEST_F(IniFileBaseTest, WritersOnTwoThreadsKeepEachOthersKeys) {
    auto writer = [this](const char16_t* section) {
        CIniFileBase own;
        ASSERT_EQ(own.SetFilePath(file), 1);
        for (int i = 0; i < 40; ++i) {
            // Keys combine i % 26 and i / 26: i = 0 gives "KAa", and i = 39 gives 39 % 26 = 13 →
            // 'N' and 39 / 26 = 1 → 'b', so "KNb".
            std::u16string key = u"K" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
            ASSERT_EQ(own.WriteInt(section, key.c_str(), i), 1);
        }
    };
    std::thread a(writer, u"A");
    std::thread b(writer, u"B");
    a.join();
    b.join();
    for (const char16_t* section : {u"A", u"B"}) {
        int v = -1;
        EXPECT_EQ(ini.ReadInt(section, u"KAa", 0, &v), 1);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(ini.ReadInt(section, u"KNb", 0, &v), 1);
        EXPECT_EQ(v, 39);
    }
    std::string text = ReadBytes(file);
    // 40 key lines per section, two section headers, and one blank line that separates the second
    // section from the first.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 80 + 2 + 1);  // keys, headers, blank
}

TEST_F(IniFileBaseTest, AFailedWriteLeavesTheOldFileWhole) {
    Write("[S]\nA=1\n");
    // A file-size limit makes the write of the new content fail as a full disk would, also for
    // root; SIGXFSZ is ignored so the write reports EFBIG instead of ending the process.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Twelve bytes still lets the 8-byte original exist, but is too small for the new content.
    small.rlim_cur = 12;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = ini.WriteString(u"S", u"A", u"a value longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(file), "[S]\nA=1\n");
    int v = 0;
    ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
    // The failed write must not leave the new value readable in memory.
    EXPECT_EQ(v, 1);  // the memory copy went back to what the file says
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST_F(IniFileBaseTest, AnUnreadableFileIsNeverOverwritten) {
    // A folder where the file should be cannot be read as a file; a write must not replace it.
    std::filesystem::create_directory(file);
    int v = 0;
    // Read, write and erase all return 0, and the folder survives.
    EXPECT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 0);
    EXPECT_EQ(ini.WriteInt(u"S", u"A", 1), 0);
    EXPECT_EQ(ini.EraseSection(u"S"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(IniFileBaseTest, AReadOnlyFileIsNotReplaced) {
    // An operator who makes the settings read-only expects them to stay so; the replacing
    // rename would otherwise ignore the file's own permissions (and root ignores them too).
    Write("[S]\nA=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Writes and erases are refused, while reads of the read-only file still succeed.
    EXPECT_EQ(ini.WriteInt(u"S", u"A", 2), 0);
    EXPECT_EQ(ini.EraseSection(u"S"), 0);
    EXPECT_EQ(ReadBytes(file), "[S]\nA=1\n");
    int v = 0;
    ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
    EXPECT_EQ(v, 1);
}

TEST(IniFileBase, MissingFolderOrPathFailsWrites) {
    TempFolder dir;
    CIniFileBase ini;
    // SetFilePath accepts a path whose folders do not exist; only the file access fails.
    ASSERT_EQ(ini.SetFilePath(dir / "no/such/folder/Setting.ini"), 1);
    int v = 0;
    EXPECT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 0);
    EXPECT_EQ(ini.WriteInt(u"S", u"A", 1), 0);

    CIniFileBase none;
    // With no path ever set, writes fail.
    EXPECT_EQ(none.WriteInt(u"S", u"A", 1), 0);
    // One unit over kMaxIniPath is refused and leaves the path empty; exactly kMaxIniPath is
    // accepted, so the limit is inclusive.
    EXPECT_EQ(none.SetPath(std::u16string(kMaxIniPath + 1, u'a')), 0);
    EXPECT_TRUE(none.GetPath().empty());
    EXPECT_EQ(none.SetPath(std::u16string(kMaxIniPath, u'a')), 1);
}

TEST_F(IniFileBaseTest, BatchWritesOnceAndDropsChangesWithoutCommit) {
    Write("[S]\nA=1\n");
    {
        CIniFileBase::WriteBatch batch(ini);
        ASSERT_EQ(ini.WriteInt(u"S", u"A", 2), 1);
        int v = 0;
        ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
        EXPECT_EQ(v, 2);                           // the batch sees its own writes
        EXPECT_EQ(ReadBytes(file), "[S]\nA=1\n");  // the file does not yet
    }
    EXPECT_EQ(ReadBytes(file), "[S]\nA=1\n");
    int v = 0;
    ASSERT_EQ(ini.ReadInt(u"S", u"A", 0, &v), 1);
    EXPECT_EQ(v, 1);
    {
        CIniFileBase::WriteBatch batch(ini);
        ASSERT_EQ(ini.WriteInt(u"S", u"A", 3), 1);
        // Erasing an absent section succeeds inside a batch and does not change the result that
        // Commit writes.
        ASSERT_EQ(ini.EraseSection(u"T"), 1);
        EXPECT_EQ(batch.Commit(), 1);
    }
    EXPECT_EQ(ReadBytes(file), "[S]\nA=3\n");
}

TEST_F(IniFileBaseTest, ASymbolicLinkStaysALink) {
    std::filesystem::path real = dir / "real.ini";
    WriteBytes(real, "[S]\nA=1\n");
    std::filesystem::create_symlink(real, file);
    ASSERT_EQ(ini.WriteInt(u"S", u"A", 2), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // The write goes through the link to its target instead of replacing the link with a regular
    // file.
    EXPECT_EQ(ReadBytes(real), "[S]\nA=2\n");
}

TEST_F(IniFileBaseTest, EraseSectionAndHasSection) {
    Write("[A]\nx=1\n[B]\ny=2\n");
    EXPECT_EQ(ini.HasSection(u"a"), 1);
    EXPECT_EQ(ini.EraseSection(u"a"), 1);
    EXPECT_EQ(ini.HasSection(u"A"), 0);
    // Unlike IniDocument::EraseSection, erasing a missing section here still returns 1.
    EXPECT_EQ(ini.EraseSection(u"A"), 1);  // already gone: still success
    EXPECT_EQ(ReadBytes(file), "[B]\ny=2\n");
}

}  // namespace
}  // namespace settings
