// The console output of a benchmark program, plus each benchmark's time (the
// median when repeated), for the tables of ratios printed after the runs.
#ifndef DRAVIK_BENCH_TIME_KEEPER_H
#define DRAVIK_BENCH_TIME_KEEPER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

class TimeKeeper : public benchmark::ConsoleReporter {
 public:
  // CPU time leaves out preemption by other processes (for benchmarks on one
  // thread); real time counts the wait for every thread.
  enum class Clock {
    kCpu,
    kReal
  };

  explicit TimeKeeper(Clock clock) : clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && medians_.count(name) == 0)) {
        times_[name] = clock_ == Clock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        if (median) medians_.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Has(const std::string& name) const { return times_.count(name) != 0; }
  double Time(const std::string& name) const { return times_.at(name); }

  // Time of ours over time of theirs, or a dash when either did not run.
  std::string Ratio(const std::string& ours, const std::string& theirs) const {
    if (!Has(ours) || !Has(theirs)) return "    -";
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", Time(ours) / Time(theirs));
    return text;
  }

 private:
  const Clock clock_;
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

// For main, once the benchmarks are registered: runs them with the command
// line's options, then print(keeper) prints the ratios. Returns the exit
// status.
template <class Print>
int RunThenPrintRatios(int& argc, char** argv, TimeKeeper::Clock clock, Print print) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeKeeper keeper(clock);
  benchmark::RunSpecifiedBenchmarks(&keeper);
  print(keeper);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

#endif
