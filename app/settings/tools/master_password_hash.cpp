// Prints a password hash line for the master-password file beside the program.
// The password is read from standard input (one line), so it never appears in a command line
// or in the shell history.
#include "settings/management_password.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::fprintf(stderr, "usage: master_password_hash < file-with-one-password-line\n");
        return 2;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    std::string hash = settings::HashMasterPassword(password);
    password.assign(password.size(), '\0');
    if (hash.empty()) {
        std::fprintf(stderr, "master_password_hash: hashing failed\n");
        return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}
