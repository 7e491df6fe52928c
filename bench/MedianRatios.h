// The benchmarks' common reporter: the usual console table, plus each
// benchmark's median real time per iteration and its counters, so that a
// program can print how one benchmark compares with its baseline in the same
// run. The median is taken over the repetitions asked for
// (--benchmark_repetitions); the aggregate lines Google Benchmark adds for
// them (mean, median, standard deviation, coefficient of variation) are
// never mistaken for a time. Without repetitions the single run is its own
// median.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
      Seen& s = seen_[Name(run)];
      s.times.push_back(run.GetAdjustedRealTime());
      s.cpu.push_back(run.GetAdjustedCPUTime());
      for (const auto& [name, counter] : run.counters) s.counters[name].push_back(counter.value);
    }
  }

  // The median real time per iteration of the benchmark called `name` (its
  // function name, then its arguments: "PedidoYAlbaran/20/1"), in the time
  // unit it reports in; none when it did not run or failed.
  std::optional<double> Median(const std::string& name) const {
    const auto it = seen_.find(name);
    if (it == seen_.end()) return std::nullopt;
    return MedianOf(it->second.times);
  }

  // The median CPU time per iteration: the process's, all its threads (the
  // in-process stand-ins' and the embedded database engine's included), for
  // a benchmark registered with MeasureProcessCPUTime, as those of the
  // business objects, the core, the transforms and the service are; without
  // it, the CPU time of the benchmark's own thread alone, which leaves out
  // the work of every other thread. A benchmark timed by hand
  // (UseManualTime) reports no CPU time of its own.
  std::optional<double> MedianCpu(const std::string& name) const {
    const auto it = seen_.find(name);
    if (it == seen_.end()) return std::nullopt;
    return MedianOf(it->second.cpu);
  }

  // The median of one of its counters over the repetitions.
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const auto it = seen_.find(name);
    if (it == seen_.end()) return std::nullopt;
    const auto c = it->second.counters.find(counter);
    if (c == it->second.counters.end()) return std::nullopt;
    return MedianOf(c->second);
  }

  // Prints "label: a x, b y, ratio r" from the medians of two benchmarks,
  // real time, then CPU time.
  void PrintRatio(const std::string& label, const std::string& a, const std::string& b) const {
    const auto ta = Median(a);
    const auto tb = Median(b);
    const auto ca = MedianCpu(a);
    const auto cb = MedianCpu(b);
    if (!ta || !tb || !ca || !cb || *tb <= 0 || *cb <= 0) return;
    std::printf("%s: %s %.3f, %s %.3f, ratio %.2f (CPU %.3f / %.3f, ratio %.2f; medians of %zu)\n", label.c_str(),
                a.c_str(), *ta, b.c_str(), *tb, *ta / *tb, *ca, *cb, *ca / *cb, Repetitions(a));
  }

  // Median repetitions taken.
  size_t Repetitions(const std::string& name) const {
    const auto it = seen_.find(name);
    return it == seen_.end() ? 0 : it->second.times.size();
  }

 private:
  struct Seen {
    std::vector<double> times;
    std::vector<double> cpu;
    std::map<std::string, std::vector<double>> counters;
  };

  static std::string Name(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }
  static double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  std::map<std::string, Seen> seen_;
};

// Runs the benchmarks asked for on the command line, with their repetitions
// interleaved at random (so that a benchmark and its baseline meet the same
// load on a shared machine) unless the command line says otherwise, through
// the reporter above; `after` then prints the ratios.
template <typename After>
int RunWithMedians(int argc, char** argv, After&& after) {
  std::vector<char*> args(argv, argv + argc);
  bool interleave = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0) interleave = false;
  }
  static char interleaved[] = "--benchmark_enable_random_interleaving=true";
  if (interleave) args.insert(args.begin() + 1, interleaved);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  after(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qv::bench
