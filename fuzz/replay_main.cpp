// Replay driver for fuzz targets in ordinary (non-libFuzzer) builds.
//
// Runs LLVMFuzzerTestOneInput on every file of the directories or files named on the command
// line, then on a fixed series of pseudo-random buffers, so each target's parser is exercised
// under the sanitizers by plain `ctest` even where clang's libFuzzer is not available.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
                if (entry.is_regular_file()) {
                    RunFile(entry.path());
                    ++files;
                }
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            RunFile(arg);
            ++files;
        }
    }
    // Fixed seed: the same inputs on every run, so a failure is reproducible.
    std::mt19937 rng(12345);
    std::vector<uint8_t> buffer;
    constexpr int kRandomInputs = 2000;
    for (int i = 0; i < kRandomInputs; ++i) {
        buffer.resize(rng() % 4096);
        for (auto& b : buffer)
            b = static_cast<uint8_t>(rng());
        LLVMFuzzerTestOneInput(buffer.data(), buffer.size());
    }
    std::printf("replayed %zu corpus files and %d random inputs\n", files, kRandomInputs);
    return 0;
}
