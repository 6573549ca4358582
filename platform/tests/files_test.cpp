/*
 * Tests the file helpers against a fresh temporary folder. It covers whole-file reads with a size
 * cap and a stamp that tells a replaced file from the old one, atomic writes, and copies that
 * replace the target name. It also checks that failures report an errno and a text. Each test
 * writes only inside dir_, which SetUp empties and TearDown removes.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps concurrent test runs out of each other's folders; remove_all clears
        // what an earlier crashed run left behind.
        dir_ = fs::temp_directory_path() / ("rig_files_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FilesTest, WriteThenReadRoundTripsAndChangesTheStamp) {
    const fs::path file = dir_ / "a.ini";
    std::string bytes;
    FileStamp stamp;
    EXPECT_EQ(ReadWholeFile(file, bytes, stamp, 100), ReadStatus::Missing);
    EXPECT_FALSE(StampOf(file).exists);
    // A missing parent folder also counts as Missing, not as an error.
    EXPECT_EQ(ReadWholeFile(dir_ / "no" / "a.ini", bytes, stamp, 100), ReadStatus::Missing);

    ASSERT_TRUE(WriteFileAtomically(file, "[A]\nk=1\n"));
    ASSERT_EQ(ReadWholeFile(file, bytes, stamp, 100), ReadStatus::Ok);
    EXPECT_EQ(bytes, "[A]\nk=1\n");
    // The stamp returned with the bytes describes the same file that StampOf sees.
    EXPECT_EQ(stamp, StampOf(file));
    ASSERT_TRUE(WriteFileAtomically(file, "[A]\nk=22\n"));
    EXPECT_NE(stamp, StampOf(file)) << "a replaced file is a new file";
}

// The cap is what the caller allows; a file one byte larger is refused whole, not truncated.
TEST_F(FilesTest, FilesAboveTheCapAndNonRegularFilesAreUnreadable) {
    const fs::path file = dir_ / "big";
    ASSERT_TRUE(WriteFileAtomically(file, std::string(64, 'x')));
    std::string bytes;
    FileStamp stamp;
    EXPECT_EQ(ReadWholeFile(file, bytes, stamp, 64), ReadStatus::Ok);
    // The cap is inclusive: a 64-byte file passes a cap of 64 and fails at 63, and the refused
    // read leaves bytes empty.
    EXPECT_EQ(ReadWholeFile(file, bytes, stamp, 63), ReadStatus::Unreadable);
    EXPECT_TRUE(bytes.empty());

    // A FIFO with no writer would block a plain read for ever.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(fifo, bytes, stamp, 64), ReadStatus::Unreadable);
    EXPECT_EQ(ReadWholeFile(dir_, bytes, stamp, 64), ReadStatus::Unreadable);
    EXPECT_FALSE(WriteFileAtomically(fifo, "x")) << "only regular files are replaced";
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the file as raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int64_t MtimeNs(const fs::path& file) {
    return StampOf(file).mtimeNs;
}

TEST_F(FilesTest, CopyReplacingKeepsTheModificationTimeAndReplacesALinkNotItsDestination) {
    const fs::path source = dir_ / "plugin.dll";
    ASSERT_TRUE(WriteFileAtomically(source, "new plug-in"));
    // A time with a fraction of a second, far enough from now that a fresh file cannot match.
    const timespec times[2] = {{1600000000, 250000000}, {1600000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    // The installed name is a link to a file elsewhere: the copy replaces the link only.
    const fs::path elsewhere = dir_ / "elsewhere.dll";
    ASSERT_TRUE(WriteFileAtomically(elsewhere, "not ours"));
    fs::create_directory(dir_ / "game");
    const fs::path target = dir_ / "game" / "plugin.dll";
    // target is a symbolic link to elsewhere; writing through it would overwrite that file.
    fs::create_symlink(elsewhere, target);

    FileError error;
    ASSERT_TRUE(CopyFileReplacing(source, target, &error)) << error.text;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Contents(target), "new plug-in");
    EXPECT_EQ(MtimeNs(target), MtimeNs(source));
    EXPECT_EQ(Contents(elsewhere), "not ours");
    // Exactly one entry, the new regular file, must be left in game.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "game"), {}), 1) << "no temporary left";
}

TEST_F(FilesTest, FailedFileOperationsSayWhyAndLeaveNoTrace) {
    const fs::path source = dir_ / "plugin.dll";
    ASSERT_TRUE(WriteFileAtomically(source, "x"));
    FileError error;
    EXPECT_FALSE(CopyFileReplacing(dir_ / "missing.dll", dir_ / "out.dll", &error));
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_FALSE(error.text.empty());
    // A missing target folder also gives ENOENT, so the number alone does not tell source from
    // target.
    EXPECT_FALSE(CopyFileReplacing(source, dir_ / "no" / "out.dll", &error));
    EXPECT_EQ(error.number, ENOENT);

    // A folder standing under the target name cannot be replaced, not even by root.
    fs::create_directory(dir_ / "in_the_way");
    EXPECT_FALSE(CopyFileReplacing(source, dir_ / "in_the_way", &error));
    EXPECT_EQ(error.number, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir_ / "in_the_way"));
    // The two entries are plugin.dll and in_the_way.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "no temporary left";

    EXPECT_FALSE(MakeFolder(dir_ / "in_the_way", &error));
    EXPECT_EQ(error.number, EEXIST);
    EXPECT_FALSE(MakeFolder(dir_ / "a" / "b", &error)) << "parents are not made";
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_FALSE(RemoveFile(dir_ / "in_the_way", &error)) << "folders are never removed";
    EXPECT_TRUE(fs::is_directory(dir_ / "in_the_way"));
    EXPECT_TRUE(RemoveFile(source, &error));
    EXPECT_FALSE(fs::exists(source));
}

}  // namespace
}  // namespace platform
