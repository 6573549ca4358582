/*
 * Stores and checks management passwords as libsodium password-hash strings.
 * LoadMasterPasswordHashes reads up to kMaxMasterPasswords keys, HASH_1 upward, from an ini file
 * and keeps only values shaped like hashes. CheckManagementPassword verifies a UTF-16 password
 * against each kept hash and stops at the first match. HashMasterPassword produces a new hash
 * string for such a file. Both password functions refuse to work when SodiumReady reports that
 * libsodium failed to initialise.
 */
#include "settings/management_password.h"

#include "settings/ini_file_base.h"

#include <platform/paths.h>
#include <platform/text.h>

#include <sodium.h>

#include <cstring>

namespace settings {
namespace {

bool SodiumReady() {
    // sodium_init() is thread-safe and may be called again; a negative result means the
    // library cannot work on this system.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool LooksLikeHash(const std::string& s) {
    // A string from crypto_pwhash_str fits in crypto_pwhash_STRBYTES with its terminator, so a
    // value that long or longer, or one not starting with "$argon2", is skipped.
    return s.size() < crypto_pwhash_STRBYTES && s.rfind("$argon2", 0) == 0;
}

}  // namespace

std::filesystem::path DefaultMasterPasswordFile() {
    return platform::ProgramDir() / kMasterPasswordFileName;
}

std::vector<std::string> LoadMasterPasswordHashes(const std::filesystem::path& file) {
    std::vector<std::string> hashes;
    CIniFileBase ini;
    if (!ini.SetFilePath(file))
        return hashes;
    for (int i = 1; i <= kMaxMasterPasswords; ++i) {
        std::u16string key = u"HASH_" + platform::Utf8ToUtf16(std::to_string(i));
        char16_t buffer[crypto_pwhash_STRBYTES + 1] = {};
        if (!ini.ReadString(kMasterPasswordSection, key.c_str(), u"", buffer,
                            sizeof buffer / sizeof buffer[0])) {
            // A missing or unreadable key is skipped rather than ending the loop, so a gap in the
            // numbering does not hide later hashes.
            continue;
        }
        std::string hash = platform::Utf16ToUtf8(buffer);
        if (LooksLikeHash(hash))
            hashes.push_back(std::move(hash));
    }
    return hashes;
}

bool CheckManagementPassword(std::u16string_view password, const std::filesystem::path& file) {
    if (password.empty() || !SodiumReady())
        return false;
    std::vector<std::string> hashes =
        LoadMasterPasswordHashes(file.empty() ? DefaultMasterPasswordFile() : file);
    std::string utf8 = platform::Utf16ToUtf8(password);
    bool match = false;
    for (const std::string& hash : hashes) {
        if (crypto_pwhash_str_verify(hash.c_str(), utf8.data(), utf8.size()) == 0) {
            match = true;
            break;
        }
    }
    // Wipes the UTF-8 copy of the password, whether or not it matched, before the string frees its
    // memory.
    sodium_memzero(utf8.data(), utf8.size());
    return match;
}

std::string HashMasterPassword(std::string_view password) {
    if (password.empty() || !SodiumReady())
        return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    // strnlen bounds the length by the buffer size, so the result never reads past the array.
    return std::string(out, strnlen(out, sizeof out));
}

}  // namespace settings
