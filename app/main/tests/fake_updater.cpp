// Stands in for the firmware updater in the window's tests: marks its start in the folder named
// by RIG_FAKE_UPDATER_DIR, then runs until the test puts a "release" file there (at most a
// minute, so a failed test leaves nothing behind).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main() {
    const char* dir = std::getenv("RIG_FAKE_UPDATER_DIR");
    if (dir == nullptr)
        return 3;
    const std::filesystem::path folder(dir);
    std::ofstream(folder / "started") << ::getpid() << '\n';
    for (int i = 0; i < 6000; ++i) {
        if (std::filesystem::exists(folder / "release"))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 4;
}
