#include <clocale>
#include <cstdio>

#include "fileswap.h"

int main(int argc, char** argv) {
    // Text is read and written in the user's locale; with UTF-8 locales that is byte for byte.
    std::setlocale(LC_ALL, "");
    return fileswap::Run(argc, argv, stdout, stderr);
}
