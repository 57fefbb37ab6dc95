// Our URL parser side by side with ada (built from Debian's nodejs source by
// compare-ada.sh, never part of the regular build): both parse the same
// inputs with pre-parsed bases and read href, and the summary prints ns per
// URL for each and the ratio ours/ada.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <ada.h>
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "url/url.h"
#include "url_inputs.h"

namespace {

using velmora::url::Parse;
using velmora::url::Url;

struct Case {
  std::string input;
  std::optional<Url> ours_base;
  std::optional<ada::url_aggregator> ada_base;
};

// Keeps only cases whose base both parsers accept, so both time the same set.
std::vector<Case> Cases(const std::vector<velmora::bench::UrlInput>& inputs) {
  std::vector<Case> cases;
  for (const auto& in : inputs) {
    Case c{in.input, std::nullopt, std::nullopt};
    if (in.base) {
      c.ours_base = Parse(*in.base);
      auto ada_base = ada::parse<ada::url_aggregator>(*in.base);
      if (!c.ours_base || !ada_base) continue;
      c.ada_base = std::move(*ada_base);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

const std::vector<Case>& WptCases() {
  static const std::vector<Case> cases = Cases(velmora::bench::WptUrlInputs());
  return cases;
}

const std::vector<Case>& AppLinkCases() {
  static const std::vector<Case> cases = Cases(velmora::bench::AppLinkInputs());
  return cases;
}

// Each side parses and reads href; returns whether the input parsed.
bool ParseOurs(const Case& c) {
  auto url = Parse(c.input, c.ours_base ? &*c.ours_base : nullptr);
  if (!url) return false;
  benchmark::DoNotOptimize(url->href().data());
  return true;
}

bool ParseAda(const Case& c) {
  auto url = ada::parse<ada::url_aggregator>(c.input, c.ada_base ? &*c.ada_base : nullptr);
  if (!url) return false;
  benchmark::DoNotOptimize(url->get_href().data());
  return true;
}

template <bool (*ParseOne)(const Case&)>
void ParseAll(benchmark::State& state, const std::vector<Case>& cases) {
  if (cases.empty()) {
    state.SkipWithError("no inputs (WPT data not found in tests/url/wpt)");
    return;
  }
  const std::size_t calls = velmora::bench::AllocationCount();
  const std::size_t bytes = velmora::bench::AllocatedBytes();
  std::size_t accepted = 0;
  for (const Case& c : cases) accepted += ParseOne(c) ? 1 : 0;
  // Read before the counters below allocate their map nodes.
  const std::size_t pass_calls = velmora::bench::AllocationCount() - calls;
  const std::size_t pass_bytes = velmora::bench::AllocatedBytes() - bytes;
  const double count = static_cast<double>(cases.size());
  state.counters["urls"] = count;
  state.counters["accepted"] = static_cast<double>(accepted);
  state.counters["allocs_per_parse"] = static_cast<double>(pass_calls) / count;
  state.counters["bytes_per_parse"] = static_cast<double>(pass_bytes) / count;

  for (auto _ : state) {
    for (const Case& c : cases) benchmark::DoNotOptimize(ParseOne(c));
  }
  state.counters["time_per_url"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VelmoraWpt(benchmark::State& state) { ParseAll<ParseOurs>(state, WptCases()); }
void BM_AdaWpt(benchmark::State& state) { ParseAll<ParseAda>(state, WptCases()); }
void BM_VelmoraAppLinks(benchmark::State& state) { ParseAll<ParseOurs>(state, AppLinkCases()); }
void BM_AdaAppLinks(benchmark::State& state) { ParseAll<ParseAda>(state, AppLinkCases()); }
BENCHMARK(BM_VelmoraWpt);
BENCHMARK(BM_AdaWpt);
BENCHMARK(BM_VelmoraAppLinks);
BENCHMARK(BM_AdaAppLinks);

// How many inputs the two parsers serialize differently (informative: ada's
// release may predate recent changes to the Standard).
std::size_t HrefDifferences(const std::vector<Case>& cases) {
  std::size_t differences = 0;
  for (const Case& c : cases) {
    auto ours = Parse(c.input, c.ours_base ? &*c.ours_base : nullptr);
    auto theirs = ada::parse<ada::url_aggregator>(c.input, c.ada_base ? &*c.ada_base : nullptr);
    if (ours.has_value() != theirs.has_value() || (ours && ours->href() != theirs->get_href())) {
      ++differences;
    }
  }
  return differences;
}

// Prints the usual table and remembers each benchmark's ns per URL: its
// fastest repetition (on a shared machine the one least disturbed by other
// load), or the median aggregate when only aggregates are reported.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  // With repetitions, only the aggregates are printed; every run is kept.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto counter = run.counters.find("time_per_url");
      if (counter == run.counters.end()) continue;
      const double ns = counter->second.value * 1e9;
      if (run.run_type == Run::RT_Iteration) {
        ns_per_url_[run.run_name.function_name].push_back(ns);
      } else if (run.aggregate_name == "median") {
        median_ns_per_url_[run.run_name.function_name] = ns;
      }
    }
  }

  std::optional<double> NsPerUrl(const std::string& name) const {
    const auto found = ns_per_url_.find(name);
    if (found == ns_per_url_.end() || found->second.empty()) {
      const auto median = median_ns_per_url_.find(name);
      if (median == median_ns_per_url_.end()) return std::nullopt;
      return median->second;
    }
    return *std::min_element(found->second.begin(), found->second.end());
  }

 private:
  std::map<std::string, std::vector<double>> ns_per_url_;
  std::map<std::string, double> median_ns_per_url_;
};

void PrintSummary(const SummaryReporter& reporter) {
  struct Row {
    const char* label;
    const char* ours;
    const char* ada;
    const std::vector<Case>& cases;
  };
  const Row rows[] = {{"WPT urltestdata inputs", "BM_VelmoraWpt", "BM_AdaWpt", WptCases()},
                      {"generated app links", "BM_VelmoraAppLinks", "BM_AdaAppLinks", AppLinkCases()}};
  std::printf("\n%-24s %6s %14s %14s %11s %16s\n", "inputs", "urls", "ours ns/url", "ada ns/url",
              "ours/ada", "href differs");
  for (const Row& row : rows) {
    const auto ours = reporter.NsPerUrl(row.ours);
    const auto theirs = reporter.NsPerUrl(row.ada);
    if (!ours || !theirs) {
      std::printf("%-24s (not run)\n", row.label);
      continue;
    }
    std::printf("%-24s %6zu %14.1f %14.1f %11.2f %16zu\n", row.label, row.cases.size(), *ours,
                *theirs, *ours / *theirs, HrefDifferences(row.cases));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(reporter);
  return 0;
}
