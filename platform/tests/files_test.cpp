#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    EXPECT_EQ(ReadWholeFile(dir_ / "no" / "a.ini", bytes, stamp, 100), ReadStatus::Missing);

    ASSERT_TRUE(WriteFileAtomically(file, "[A]\nk=1\n"));
    ASSERT_EQ(ReadWholeFile(file, bytes, stamp, 100), ReadStatus::Ok);
    EXPECT_EQ(bytes, "[A]\nk=1\n");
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
    EXPECT_EQ(ReadWholeFile(file, bytes, stamp, 63), ReadStatus::Unreadable);
    EXPECT_TRUE(bytes.empty());

    // A FIFO with no writer would block a plain read for ever.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(fifo, bytes, stamp, 64), ReadStatus::Unreadable);
    EXPECT_EQ(ReadWholeFile(dir_, bytes, stamp, 64), ReadStatus::Unreadable);
    EXPECT_FALSE(WriteFileAtomically(fifo, "x")) << "only regular files are replaced";
}

}  // namespace
}  // namespace platform
