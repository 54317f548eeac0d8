// Starting each program with a settings file of 10,000 values in one key (half a megabyte, a file
// grown by years of use or made to stall the start) beside the same start with an empty settings
// file, timed in turns. Goal: the large file adds at most 300 ms to a start.
//
// A start is the program of this build's bin/ run as a fresh process through its smoke start
// (--test-close): its main window comes up, is checked and closed through the exit command,
// which writes the window's settings back. Both sides write their settings file anew before
// every round, outside the clock. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include "bench/Compare.h"

#include "platform/system/ProcessStart.h"
#include "platform/system/Registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kValues = 10000;

struct Program {
    std::string path;
    std::vector<std::string> arguments;
    std::string registryKey; // where the program keeps its settings
};

const Program kAuthoring{PVX_BINARY_DIR "/bin/VelostraPI", {"--test-close"}, "SOFTWARE\\Pelora\\PVPI"};
const Program kReader{PVX_BINARY_DIR "/bin/Reader/VelostraReader", {"--no-splash", "--test-close"},
                      "SOFTWARE\\Pelora\\PVReader"};

// A folder of the bench's own for the settings and the instance lock (a start beside a running
// program would only hand over and end).
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("pvx-settings-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        fs::permissions(path, fs::perms::owner_all); // as a runtime folder must be
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

Folder& BenchFolder()
{
    static Folder folder;
    return folder;
}

std::string SettingsText(const Program& program, int values)
{
    RegistryFile file;
    const std::string key = program.registryKey + "\\Preference";
    file.CreateKey(key);
    char name[32];
    for (int i = 0; i < values; ++i) {
        std::snprintf(name, sizeof name, "Unused%05d", i);
        file.Set(key, name, RegValue::FromString("a value no start ever asks for, kept"));
    }
    return file.Serialize("Registry: HKEY_CURRENT_USER");
}

// One start of the program on a settings file of `values` values, written anew first.
benchcmp::Side Start(const Program& program, int values, const std::string& side)
{
    const std::string text = SettingsText(program, values);
    return [&program, text, side] {
        const fs::path user = BenchFolder().path / side;
        fs::remove_all(user);
        fs::create_directories(user);
        std::ofstream(user / registry::kCurrentUserFileName, std::ios::binary) << text;
        setenv(registry::kUserDirVariable, user.c_str(), 1);
        const auto t0 = std::chrono::steady_clock::now();
        const auto shown = RunProcessForOutput(program.path, program.arguments, 600000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!shown || shown->empty()) {
            std::fprintf(stderr, "%s did not start and close well\n", program.path.c_str());
            std::abort();
        }
        return seconds;
    };
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both starts warmed up once, then timed in turns (the first alternating from round to round);
// the medians of each and the time the large file adds, against its goal.
void StartWithLargeSettings(benchmark::State& state, const Program& program)
{
    constexpr int kRounds = 7;
    const benchcmp::Side large = Start(program, kValues, "large");
    const benchcmp::Side empty = Start(program, 0, "empty");
    std::vector<double> largeTimes, emptyTimes;
    for (auto _ : state) {
        large();
        empty();
        for (int r = 0; r < kRounds; ++r) {
            if (r % 2 == 0) {
                largeTimes.push_back(large());
                emptyTimes.push_back(empty());
            } else {
                emptyTimes.push_back(empty());
                largeTimes.push_back(large());
            }
        }
        state.SetIterationTime(Median(largeTimes));
    }
    const double largeMs = Median(largeTimes) * 1e3;
    const double emptyMs = Median(emptyTimes) * 1e3;
    benchcmp::Figure(state, "start_ms_empty_settings", emptyMs, 0);
    benchcmp::Figure(state, "start_ms_10000_values", largeMs, 0);
    benchcmp::Figure(state, "extra_ms_of_10000_values", largeMs - emptyMs, 300);
}

void BM_AuthoringStartLargeSettings(benchmark::State& state)
{
    StartWithLargeSettings(state, kAuthoring);
}
COMPARISON(BM_AuthoringStartLargeSettings);

void BM_ReaderStartLargeSettings(benchmark::State& state)
{
    StartWithLargeSettings(state, kReader);
}
COMPARISON(BM_ReaderStartLargeSettings);

} // namespace

BENCHCMP_MAIN()
