/*
 * Tests the replace helpers directly, then runs the built fileswap program in a child process
 * against files in a temporary directory. The fixture creates that directory before each program
 * test and removes it afterwards. Run forks, sends the child's stdout to a file, execs the program
 * and returns its exit code with that output. The program tests cover line-by-line replacement,
 * byte pass-through, quoted paths, the usage text, open failures, refusing the source as
 * destination, and a full disk.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replace.h"

namespace fs = std::filesystem;

namespace {

struct ReplaceCase {
    const char* line;
    const char* from;
    const char* to;
    const char* expected;
};

TEST(ReplaceAll, ScansLeftToRightWithoutOverlapOrRescan) {
    // Each row gives line, search text, replacement and expected result; the streamed line and
    // search text name the failing row.
    const ReplaceCase cases[] = {
        {"a=1", "=1", "=2", "a=2"},
        {"aaa", "aa", "b", "ba"},   // no overlap: the second match would start inside the first
        {"aa", "a", "aa", "aaaa"},  // inserted text is not scanned again
        {"xyz", "", "q", "xyz"},    // an empty search text replaces nothing
        {"", "a", "b", ""},
        {"abcabc", "abc", "", ""},
        {"\"q\"", "\"", "'", "'q'"},  // quotes in the replacement texts are ordinary text
        {"速度=1", "速度", "speed", "speed=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileswap::ReplaceAll(c.line, c.from, c.to), c.expected)
            << c.line << " / " << c.from;
    }
}

TEST(StripQuotes, RemovesEveryQuoteWhereverItStands) {
    EXPECT_EQ(fileswap::StripQuotes("\"/tmp/a b/x.txt\""), "/tmp/a b/x.txt");
    EXPECT_EQ(fileswap::StripQuotes("/tmp/\"a\"/x"), "/tmp/a/x");
    EXPECT_EQ(fileswap::StripQuotes("plain"), "plain");
}

// Runs the built program as a user would and captures its output and exit code.
class FileswapProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and the test name give concurrent runs and separate tests their own directory;
        // removing it first clears anything left under that name.
        dir_ = fs::temp_directory_path() /
               ("fileswap_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Result {
        int exit_code;
        std::string output;
    };

    Result Run(const std::vector<std::string>& args) {
        const std::string out_file = (dir_ / "stdout.txt").string();
        pid_t pid = ::fork();
        if (pid == 0) {
            // Only stdout is redirected, so output holds what the tool prints to out; stderr stays
            // on the test's own stream.
            std::freopen(out_file.c_str(), "w", stdout);
            std::vector<char*> argv;
            std::string program = std::string(RIG_BIN_DIR) + "/fileswap";
            argv.push_back(program.data());
            // execv takes mutable char pointers, so the arguments are copied into strings that
            // live until the exec.
            std::vector<std::string> copy = args;
            for (auto& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that did not exit normally, such as one killed by a signal, yields -1, which no
        // expected code matches.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out_file)};
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }

    fs::path dir_;
};

TEST_F(FileswapProgram, ReplacesLineByLineAndEndsTheLastLine) {
    // The last line has no newline; the tool writes one after every line, so the output ends with
    // one and the empty middle line is kept.
    Write(dir_ / "in.ini", "a=1\n\nb=1");
    auto r = Run({(dir_ / "in.ini").string(), (dir_ / "out.ini").string(), "=1", "=2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Read(dir_ / "out.ini"), "a=2\n\nb=2\n");
}

TEST_F(FileswapProgram, PassesBytesThroughAndHandlesLongLines) {
    // A line of 3 << 20 = 3,145,728 bytes checks that getline grows its buffer and the line comes
    // through whole.
    const std::string long_line(3 << 20, 'x');
    // Only the trailing newline is removed before replacing, so the carriage return of the CRLF
    // line and the multi-byte text pass through unchanged.
    Write(dir_ / "in.txt", "crlf=1\r\n速度=1\n" + long_line + "=1\n");
    // A longer existing destination shows that it is truncated, not overwritten in place with old
    // bytes left at the end.
    Write(dir_ / "out.txt", "old content that must be replaced entirely, longer than the result");
    auto r = Run({(dir_ / "in.txt").string(), (dir_ / "out.txt").string(), "=1", "=22"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Read(dir_ / "out.txt"), "crlf=22\r\n速度=22\n" + long_line + "=22\n");
}

TEST_F(FileswapProgram, OpensQuotedPathsWithoutTheirQuotes) {
    fs::create_directories(dir_ / "with space");
    Write(dir_ / "with space" / "in.txt", "k=v\n");
    // Quotes are stripped only from the two paths; the replacement "w" keeps its quotes, as the
    // expected content shows.
    auto r = Run({"\"" + (dir_ / "with space" / "in.txt").string() + "\"",
                  "\"" + (dir_ / "with space" / "out.txt").string() + "\"", "v", "\"w\""});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Read(dir_ / "with space" / "out.txt"), "k=\"w\"\n");
}

TEST_F(FileswapProgram, FewerThanFourArgumentsPrintUsage) {
    auto r = Run({"a", "b", "c"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output,
              "Please specify the four arguments. [SourceFile] [DestFile] [ReplaceSource] "
              "[RepraceDest]\n");
}

TEST_F(FileswapProgram, MissingSourceLeavesNoDestination) {
    auto r = Run({(dir_ / "none.txt").string(), (dir_ / "out.txt").string(), "a", "b"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("Couldn't open source file: ", 0), 0u) << r.output;
    // The source is opened before the destination, so a failed source never creates the output
    // file.
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(FileswapProgram, UnopenableDestinationFails) {
    Write(dir_ / "in.txt", "a\n");
    // The missing parent directories make the creating open fail.
    auto r =
        Run({(dir_ / "in.txt").string(), (dir_ / "no" / "such" / "out.txt").string(), "a", "b"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("Couldn't open dest file: ", 0), 0u) << r.output;
}

// The destination naming the source, by any route, must never truncate the source.
TEST_F(FileswapProgram, SameFileByAnyNameIsRefusedAndLeftUnchanged) {
    const std::string content = "a=1\nb=1\n";
    Write(dir_ / "in.txt", content);
    fs::create_symlink(dir_ / "in.txt", dir_ / "link.txt");
    fs::create_hard_link(dir_ / "in.txt", dir_ / "hard.txt");
    fs::create_directories(dir_ / "sub");
    const std::string source = (dir_ / "in.txt").string();
    // Every entry reaches the same inode by another route; the quoted one shows that quotes are
    // stripped before the identity check.
    const std::vector<std::string> destinations = {
        source,
        (dir_ / "link.txt").string(),
        (dir_ / "hard.txt").string(),
        (dir_ / "sub" / ".." / "." / "in.txt").string(),
        "\"" + source + "\"",
    };
    for (const auto& dest : destinations) {
        auto r = Run({source, dest, "=1", "=2"});
        EXPECT_EQ(r.exit_code, 1) << dest;
        EXPECT_EQ(r.output.rfind("Couldn't open dest file: ", 0), 0u) << dest;
        EXPECT_EQ(Read(dir_ / "in.txt"), content) << dest;
    }
}

TEST_F(FileswapProgram, DirectoryAsSourceIsAnOpenFailure) {
    // A directory opens on Linux, so this checks the tool's own refusal with the source message.
    auto r = Run({dir_.string(), (dir_ / "out.txt").string(), "a", "b"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("Couldn't open source file: ", 0), 0u) << r.output;
}

TEST_F(FileswapProgram, FullDiskIsNotReportedAsSuccess) {
    // Writes to /dev/full fail with ENOSPC; the short output is buffered, so the failure appears
    // only at flush and must still give exit code 1.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full not available";
    }
    Write(dir_ / "in.txt", "a\n");
    auto r = Run({(dir_ / "in.txt").string(), "/dev/full", "a", "b"});
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
