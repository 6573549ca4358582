// remote_client as a person runs it: the key list, refusals that name the key and its range,
// and --instance reaching the block of a copy started with the same name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/instance_names.h"
#include "core/remote_setting_block.h"

namespace {

struct ClientRun {
    int status = -1;
    std::string out;  // standard output and error
};

// Runs the built client through the shell with standard error merged into standard output.
ClientRun RemoteClient(const std::string& args) {
    ClientRun r;
    const std::string cmd = std::string(RIG_BIN_DIR) + "/remote_client " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = ::pclose(p);
    // Status stays -1 when popen fails or the child ends by a signal rather than an exit.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(RemoteClientTest, KeysListEverySettableKeyWithRangeAndMeaning) {
    const ClientRun r = RemoteClient("keys");
    ASSERT_EQ(r.status, 0) << r.out;
    const struct {
        const char* line;
    } expected[] = {
        {"BODY_AMSD_SPEED            1..250    integer  body actuator speed\n"},
        {"CHAIR_RATE_FB              0..50     decimal  seat front/back rate\n"},
        {"GAME_D_TIME                0..1000   integer  driving-time limit: Escape is pressed "
         "once the run time passes it; 0 = none (s)\n"},
    };
    for (const auto& e : expected)
        EXPECT_NE(r.out.find(e.line), std::string::npos) << e.line << "\n" << r.out;
    // Every key line has a meaning: the list and the key table do not drift apart.
    size_t keys = 0;
    // Starts after the first newline, so the heading line is never counted as a key.
    for (size_t at = r.out.find('\n') + 1; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        // Lines beginning with "Values" are skipped, so they are neither counted nor checked for a
        // meaning.
        if (line.rfind("Values", 0) == 0)
            continue;
        ++keys;
        // The key, range and type columns fill the first 46 characters ("BODY_AMSD_SPEED" plus
        // padding to 27, "1..250" to 37, "integer" to 46), so a longer line carries a meaning.
        EXPECT_GT(line.size(), 46u) << "no meaning: " << line;
    }
    // The exact count makes an added or dropped key fail here until the test is updated.
    EXPECT_EQ(keys, 41u);
}

TEST(RemoteClientTest, RefusedValuesNameTheKeyAndRange) {
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"set BODY_AMSD_SPEED=fast",
         "remote_client: BODY_AMSD_SPEED takes a whole number in 1..250, not \"fast\"\n"},
        {"set CHAIR_RATE_FB=1,5",
         "remote_client: CHAIR_RATE_FB takes a decimal number in 0..50, not \"1,5\"\n"},
        {"set BAUDRATE=1",
         "remote_client: unknown key BAUDRATE (remote_client keys lists the keys)\n"},
    };
    for (const auto& c : cases) {
        // The whole output must equal the refusal text, so any extra line printed fails the case;
        // the exit status for a refusal is 2.
        const ClientRun r = RemoteClient(std::string("--instance rc_none ") + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, c.said);
    }
}

TEST(RemoteClientTest, InstanceReachesTheBlockOfThatCopy) {
    // The process id makes the instance name unique, so parallel test runs do not share a block.
    const std::string instance = "rc" + std::to_string(::getpid());
    core::RemoteSettingBlock block(core::NamesOfInstance(instance).remoteBlock);
    // The block must exist before the client runs; "show" on it must succeed and print a line
    // starting with "session ".
    ASSERT_TRUE(block.Open());
    const ClientRun found = RemoteClient("--instance " + instance + " show");
    EXPECT_EQ(found.status, 0) << found.out;
    EXPECT_EQ(found.out.rfind("session ", 0), 0u) << found.out;
    const ClientRun other = RemoteClient("--instance " + instance + "x show");
    // Appending "x" names an instance whose block was never opened, which the client must refuse
    // with status 2.
    EXPECT_EQ(other.status, 2) << other.out;
}

}  // namespace
