/*
 * Runs paired or single timings inside a Google Benchmark state and reports them twice: as the
 * library's console table and as a closing summary. Compare, Solo, Figure and ActionTimes store
 * their results on the state as named counters and a label. SummaryReporter reads those counters
 * back from each finished run and picks a form by which counter names are present. It keeps one
 * formatted line per figure and prints the lines only in Finalize, after the console reporter has
 * finished, so the summary comes last. Main must be the entry point so that this reporter is the
 * one used.
 */
#include "bench/Compare.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace benchcmp {
namespace {

// Takes the vector by value, so sorting leaves the caller's samples in their order. An odd size
// gives the middle element and an even size the mean of the two middle ones: {4, 1, 3, 2} sorts to
// {1, 2, 3, 4} and gives 2.5. An empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Format(const char* format, double a, double b = 0)
{
    // Text longer than 159 characters is cut off by snprintf rather than overflowing the buffer; b
    // is passed even when the format uses only one value.
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Label(double goal, const std::string& differs)
{
    // A goal of 1.1 gives "goal <= 1.10"; zero or a negative goal means no goal.
    std::string label = goal > 0 ? Format("goal <= %.2f", goal) : "no goal";
    if (!differs.empty())
        label += "; differs: " + differs;
    return label;
}

// The console output as usual, and one summary line for each figure the runs carry.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints first, so the usual table is unchanged; collecting only copies
        // figures into m_lines.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            Collect(run);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // With nothing collected, nothing extra is printed, not even the header.
        if (m_lines.empty())
            return;
        std::printf("\n%-58s %9s %17s %7s\n", "figure", "median", "min..max", "goal");
        for (const std::string& line : m_lines)
            std::printf("%s\n", line.c_str());
    }

private:
    static double Counter(const Run& run, const std::string& name)
    {
        const auto it = run.counters.find(name);
        // A missing counter reads as 0, which Add treats as no goal.
        return it == run.counters.end() ? 0 : double(it->second);
    }

    void Add(const std::string& name, double value, const std::string& spread, double goal, const std::string& label)
    {
        const std::string goalText = goal > 0 ? Format("%.2f", goal) : "-";
        // A value equal to the goal counts as met; without a goal the verdict column stays empty.
        const char* verdict = goal <= 0 ? "" : value <= goal ? "  met" : "  MISSED";
        char line[400];
        std::snprintf(line, sizeof line, "%-58s %9.3f %17s %7s%s", name.c_str(), value, spread.c_str(),
                      goalText.c_str(), verdict);
        m_lines.push_back(line);
        // Only labels carrying the "differs: " marker, as Label and Figure write them, get the
        // indented second line, which starts at the marker.
        const size_t at = label.find("differs: ");
        if (at != std::string::npos)
            m_lines.push_back("    " + label.substr(at));
    }

    // The benchmark's name without the registration details every comparison shares.
    static std::string ShortName(const Run& run)
    {
        std::string name = run.benchmark_name();
        // For example, "BM_TiffGimImport/1/iterations:1/manual_time" becomes "BM_TiffGimImport/1";
        // only the first occurrence of each marker is removed.
        for (const char* noise : {"/iterations:1", "/manual_time"})
            if (const size_t at = name.find(noise); at != std::string::npos)
                name.erase(at, std::strlen(noise));
        return name;
    }

    void Collect(const Run& run)
    {
        // A run that called SkipWithError is listed with its message and none of its counters.
        if (run.error_occurred) {
            m_lines.push_back(ShortName(run) + ": " + run.error_message);
            return;
        }
        const double goal = Counter(run, "goal");
        // The counter names decide the form: "ratio" marks a Compare run, "median_ms" a Solo run,
        // and anything else is taken as Figure counters. Solo times are listed with 0 as goal, so
        // they get no verdict.
        if (run.counters.count("ratio")) {
            Add(ShortName(run) + " ratio", Counter(run, "ratio"),
                Format("%.3f..%.3f", Counter(run, "ratio_min"), Counter(run, "ratio_max")), goal, run.report_label);
        } else if (run.counters.count("median_ms")) {
            Add(ShortName(run) + " ms", Counter(run, "median_ms"),
                Format("%.1f..%.1f", Counter(run, "min_ms"), Counter(run, "max_ms")), 0, run.report_label);
        } else {
            for (const auto& [name, value] : run.counters) {
                // Counters ending in "_goal" are not figures of their own. Each is read below as
                // the goal of the figure whose name it extends, so "median_ms_per_action" is
                // checked against "median_ms_per_action_goal".
                if (name.size() > 5 && name.compare(name.size() - 5, 5, "_goal") == 0)
                    continue;
                Add(ShortName(run) + " " + name, double(value), "", Counter(run, name + "_goal"),
                    run.report_label);
            }
        }
    }

    // Summary lines in the order the runs were reported, with error and differs lines included.
    std::vector<std::string> m_lines;
};

} // namespace

Side Clocked(std::function<void()> work)
{
    // The work is moved into the closure, and only the call itself lies between the two clock
    // readings; the result is in seconds.
    return [work = std::move(work)] {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
}

void Compare(benchmark::State& state, const Side& ours, const Side& reference, const Options& options)
{
    // A request for fewer than 5 rounds is raised to 5.
    const int rounds = std::max(options.repetitions, 5);
    std::vector<double> ratios, oursTimes, refTimes;
    for (auto _ : state) {
        for (int i = 0; i < options.warmups; ++i) {
            ours();
            reference();
        }
        for (int r = 0; r < rounds; ++r) {
            double a, b;
            // Even rounds run ours first and odd rounds the reference first, so with 7 rounds ours
            // leads 4 times and the reference 3 times.
            if (r % 2 == 0) {
                a = ours();
                b = reference();
            } else {
                b = reference();
                a = ours();
            }
            oursTimes.push_back(a);
            refTimes.push_back(b);
            // A reference time of 0 records a ratio of 0 instead of dividing by zero.
            ratios.push_back(b > 0 ? a / b : 0);
        }
        // Under UseManualTime this becomes the time the console table shows: our side's median in
        // seconds, not the ratio.
        state.SetIterationTime(Median(oursTimes));
    }
    // Counters are set after the loop from all rounds; ours_ms and ref_ms convert the seconds to
    // milliseconds.
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["ours_ms"] = Median(oursTimes) * 1e3;
    state.counters["ref_ms"] = Median(refTimes) * 1e3;
    // The goal counter is written only when it is positive, so Collect's lookup otherwise finds 0.
    if (options.goal > 0)
        state.counters["goal"] = options.goal;
    state.SetLabel(Label(options.goal, options.differs));
}

void Solo(benchmark::State& state, const Side& work, const Options& options)
{
    const int rounds = std::max(options.repetitions, 5);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < options.warmups; ++i)
            work();
        for (int r = 0; r < rounds; ++r)
            times.push_back(work());
        state.SetIterationTime(Median(times));
    }
    state.counters["median_ms"] = Median(times) * 1e3;
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end()) * 1e3;
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end()) * 1e3;
    // The label is the differs text alone, without the "differs: " marker that Add looks for.
    if (!options.differs.empty())
        state.SetLabel(options.differs);
}

void Figure(benchmark::State& state, const std::string& name, double value, double goal, const std::string& differs)
{
    // The counter name becomes the figure's name in the summary. Its goal goes under the same name
    // with "_goal" appended, which Collect skips as a figure and reads as the goal.
    state.counters[name] = value;
    if (goal > 0)
        state.counters[name + "_goal"] = goal;
    if (!differs.empty())
        state.SetLabel("differs: " + differs);
}

void ActionTimes(benchmark::State& state, std::vector<double> millis, double goalMs)
{
    std::sort(millis.begin(), millis.end());
    // For even counts this takes the upper middle element: {1, 2, 3, 4} gives 3, where Median
    // would give 2.5. millis must not be empty.
    const double median = millis[millis.size() / 2];
    for (auto _ : state)
        state.SetIterationTime(median / 1e3);
    Figure(state, "median_ms_per_action", median, goalMs);
    // The worst time is listed with no goal.
    Figure(state, "worst_ms_per_action", millis.back(), 0);
}

int Main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; any argument left over is reported, and the
    // program ends with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    // The summary reporter takes the place of the default display reporter, so the closing summary
    // follows the console table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchcmp
