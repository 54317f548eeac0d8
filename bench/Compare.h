// Like-for-like comparisons for the benchmarks: our side against a reference side that calls
// the outside library directly and does the same work, no more. Each side is warmed up, then
// both are timed in turns (the first side alternating from round to round, so drift of the
// machine falls on both), and the ratio ours / reference of every round is kept. What is
// reported is the median ratio with its spread (lowest and highest round), beside each side's
// median time; at the end of the run a summary lists every comparison with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>
#include <utility>

namespace benchcmp {

// A side runs its work once and answers the seconds it took: its own clock where the work is
// timed elsewhere (in another process), else through Clocked.
using Side = std::function<double()>;

// Times one run of the work with a steady clock.
Side Clocked(std::function<void()> work);

struct Options {
    int repetitions = 7; // rounds, at least 5
    int warmups = 1;     // untimed runs of each side before the first round
    double goal = 0;     // the ratio the comparison should stay within; 0 for none
    // What the two sides do differently where our design fixes it (a grid size, a
    // kernel, an output form), so that a reader of the figure knows what it includes.
    std::string differs;

    Options& Rounds(int n) { repetitions = n; return *this; }
    Options& Warmups(int n) { warmups = n; return *this; }
    Options& Goal(double g) { goal = g; return *this; }
    Options& Differs(std::string text) { differs = std::move(text); return *this; }
};

// Runs the comparison as the benchmark's only iteration; the benchmark is registered with
// Iterations(1) and UseManualTime (see COMPARISON below).
void Compare(benchmark::State& state, const Side& ours, const Side& reference, const Options& options);

// One side with no reference (a stage of our own): warm-up and rounds as above; the median
// time with its spread.
void Solo(benchmark::State& state, const Side& work, const Options& options);

// A measured figure that is not a time (a peak-memory ratio), listed in the summary with its goal.
void Figure(benchmark::State& state, const std::string& name, double value, double goal,
            const std::string& differs = {});

// Times of one user action taken over several rounds (milliseconds, a window's work measured
// by hand): the median as the benchmark's time and as a figure against the goal, and the worst.
void ActionTimes(benchmark::State& state, std::vector<double> millis, double goalMs);

// Runs the registered benchmarks, then prints the summary of every comparison, solo time and
// figure with its goal.
int Main(int argc, char** argv);

} // namespace benchcmp

#define COMPARISON(fn) BENCHMARK(fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

#define BENCHCMP_MAIN()                                                                           \
    int main(int argc, char** argv)                                                               \
    {                                                                                             \
        return benchcmp::Main(argc, argv);                                                        \
    }
