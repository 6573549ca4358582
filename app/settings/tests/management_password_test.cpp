/*
 * Tests the check of a management password against the Argon2id hashes kept in MasterPassword.ini.
 * Hashes are made once for the suite and written into temporary files beside malformed entries,
 * and each candidate password is then checked against that file. The last test reads the shipped
 * file from the source tree and compares it byte for byte with the copy in the binary folder.
 */
#include "settings/management_password.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace settings {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// Hashing is slow on purpose, so the two hashes are made once for the whole suite.
class ManagementPasswordTest : public ::testing::Test {
  protected:
    // The hashes live in static pointers made here and freed in TearDownTestSuite, so every test
    // shares them while each still gets its own TempFolder.
    static void SetUpTestSuite() {
        first_ = new std::string(HashMasterPassword("Gate-Keeper42"));
        second_ = new std::string(HashMasterPassword("\xC3\xA9t\xC3\xA9"));  // "été"
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
    }
    static std::string* first_;
    static std::string* second_;
    TempFolder dir;
};
std::string* ManagementPasswordTest::first_ = nullptr;
std::string* ManagementPasswordTest::second_ = nullptr;

TEST_F(ManagementPasswordTest, AcceptsOnlyTheExactMasterPasswords) {
    // rfind with position 0 only matches at the start, so this is a prefix test for the Argon2id
    // form.
    ASSERT_EQ(first_->rfind("$argon2id$", 0), 0u);
    auto file = dir / "MasterPassword.ini";
    WriteBytes(file, "[MASTER_PASSWORD]\nHASH_1=" + *first_ +
                         "\nHASH_3=not a hash\nHASH_7=" + *second_ + "\n");
    // HASH_3 holds no hash, so two of the three entries load.
    EXPECT_EQ(LoadMasterPasswordHashes(file).size(), 2u);
    struct Case {
        const char16_t* password;
        bool accepted;
    };
    // A change of case, a dropped last character, a trailing space and the empty string must all
    // be refused.
    const Case cases[] = {
        {u"Gate-Keeper42", true}, {u"\u00E9t\u00E9", true},   {u"GATE-KEEPER42", false},
        {u"Gate-Keeper4", false}, {u"Gate-Keeper42 ", false}, {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckManagementPassword(c.password, file), c.accepted);
}

TEST_F(ManagementPasswordTest, MissingOrEmptyFileAcceptsNothing) {
    EXPECT_FALSE(CheckManagementPassword(u"Gate-Keeper42", dir / "none.ini"));
    WriteBytes(dir / "empty.ini", "[MASTER_PASSWORD]\n");
    EXPECT_FALSE(CheckManagementPassword(u"Gate-Keeper42", dir / "empty.ini"));
    EXPECT_TRUE(HashMasterPassword("").empty());
}

TEST(ShippedMasterPasswordFile, HoldsTwoHashesAndNoClearText) {
    auto file = std::filesystem::path(RIG_SOURCE_DIR) / "app/settings/data/MasterPassword.ini";
    auto hashes = LoadMasterPasswordHashes(file);
    ASSERT_EQ(hashes.size(), 2u);
    for (const auto& h : hashes)
        EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
    // The copy beside the program is the same file.
    std::ifstream a(file), b(std::filesystem::path(RIG_BIN_DIR) / kMasterPasswordFileName);
    std::string sa((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    std::string sb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sa, sb);
}

}  // namespace
}  // namespace settings
