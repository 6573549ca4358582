// Start-up reads of a large Setting.ini: the review of every line, the communication record
// and a per-game record every hundred sections, for 30 000 and 120 000 per-game sections (the
// larger file is about 2 MB, as a years-old file of a user with many games and vehicles). The
// time per section should stay flat from the smaller to the larger file; counters: the file's
// size and the lines the documents looked at per section.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "settings/hardware_setting_files.h"
#include "settings/ini_document.h"
#include "settings/ini_file_motion.h"
#include "settings/setting_check.h"

namespace {

std::filesystem::path WriteFile(int games) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rig_settings_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "Setting.ini", std::ios::binary);
    out << "[COM_SETTING]\r\nTYPE=1\r\n[ACTUATOR_SETTING]\r\nOM=2\r\n";
    for (int i = 0; i < games; ++i)
        out << "[g" << i << ".exe]\r\nGAME_SAMPLING=16\r\n";
    return dir;
}

void BM_StartUpReads(benchmark::State& state) {
    const int games = static_cast<int>(state.range(0));
    const auto dir = WriteFile(games);
    const auto file = dir / "Setting.ini";
    const std::uint64_t linesBefore = settings::IniDocument::LinesVisited();
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings::ReviewSettingFile(file));
        settings::CIniFileComSetting com;
        ComSetting c{};
        com.BuildPath(dir);
        com.Load(&c);
        settings::CIniFileSetting gameFile;
        gameFile.BuildPath(dir);
        const tagSETTING_DATA defaults{};
        for (int i = 0; i < games; i += 100) {
            tagSETTING_DATA s{};
            const std::u16string section =
                u"g" + platform::Utf8ToUtf16(std::to_string(i)) + u".exe";
            gameFile.Load(section.c_str(), &s, &defaults);
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["lines_per_section"] =
        static_cast<double>(settings::IniDocument::LinesVisited() - linesBefore) / runs / games;
    state.counters["seconds_per_section"] = benchmark::Counter(
        static_cast<double>(games),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUpReads)->Arg(30000)->Arg(120000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
