#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

/// File beside the program that lists the accepted master passwords as password hashes.
inline constexpr char kMasterPasswordFileName[] = "MasterPassword.ini";
/// Its section; the keys are HASH_1 .. HASH_<kMaxMasterPasswords>, each optional.
inline constexpr char16_t kMasterPasswordSection[] = u"MASTER_PASSWORD";
inline constexpr int kMaxMasterPasswords = 16;

/// Path of the master-password file beside the running program.
std::filesystem::path DefaultMasterPasswordFile();

/// The hashes listed in `file` (keys HASH_1 .. HASH_16 of section MASTER_PASSWORD), in key
/// order; values that are not password-hash strings are skipped. Empty for a missing file.
std::vector<std::string> LoadMasterPasswordHashes(const std::filesystem::path& file);

/// The management-password check shared by the run loop and the game setting dialog: true
/// when `password` equals one of the master passwords, exactly (letter case matters). An empty
/// password, a missing file or a file without hashes fails. `file` defaults to
/// DefaultMasterPasswordFile().
///
/// The check verifies salted password hashes and deliberately takes a noticeable time
/// (about a tenth of a second per hash): callers evaluate it once when they take a game's
/// settings and keep the answer, never inside a send tick. The password is never logged.
bool CheckManagementPassword(std::u16string_view password, const std::filesystem::path& file = {});

/// Makes a hash string for `password` (UTF-8) with the interactive cost limits, for the
/// master-password file. Empty when the password is empty or hashing failed.
std::string HashMasterPassword(std::string_view password);

}  // namespace settings
