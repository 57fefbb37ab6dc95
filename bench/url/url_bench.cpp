// URL parser speed and memory: time per URL on the WPT inputs and on a
// generated list of the links the shell sees (app pages, Google sign-in,
// mail and phone links), bytes allocated per parse, and proof that reading
// a parsed URL's scheme and host allocates nothing.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "url/url.h"
#include "url_inputs.h"

namespace {

using velmora::url::Parse;
using velmora::url::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

// Bases parsed once, outside the timed loop; a case whose base fails is left out.
std::vector<Case> Parsed(const std::vector<velmora::bench::UrlInput>& inputs) {
  std::vector<Case> cases;
  for (const auto& in : inputs) {
    Case c{in.input, std::nullopt};
    if (in.base) {
      c.base = Parse(*in.base);
      if (!c.base) continue;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

void ParseAll(benchmark::State& state, const std::vector<Case>& cases) {
  if (cases.empty()) {
    state.SkipWithError("no inputs (WPT data not found in tests/url/wpt)");
    return;
  }
  // Allocations of one pass, outside the timed loop.
  const std::size_t calls = velmora::bench::AllocationCount();
  const std::size_t bytes = velmora::bench::AllocatedBytes();
  for (const Case& c : cases) benchmark::DoNotOptimize(Parse(c.input, c.base ? &*c.base : nullptr));
  // Read before the counters below allocate their map nodes.
  const std::size_t pass_calls = velmora::bench::AllocationCount() - calls;
  const std::size_t pass_bytes = velmora::bench::AllocatedBytes() - bytes;
  const double count = static_cast<double>(cases.size());
  state.counters["allocs_per_parse"] = static_cast<double>(pass_calls) / count;
  state.counters["bytes_per_parse"] = static_cast<double>(pass_bytes) / count;

  for (auto _ : state) {
    for (const Case& c : cases) {
      benchmark::DoNotOptimize(Parse(c.input, c.base ? &*c.base : nullptr));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cases.size()));
  state.counters["time_per_url"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseWptInputs(benchmark::State& state) {
  static const std::vector<Case> cases = Parsed(velmora::bench::WptUrlInputs());
  ParseAll(state, cases);
}
BENCHMARK(BM_ParseWptInputs);

void BM_ParseAppLinks(benchmark::State& state) {
  static const std::vector<Case> cases = Parsed(velmora::bench::AppLinkInputs());
  ParseAll(state, cases);
}
BENCHMARK(BM_ParseAppLinks);

// Classification reads the scheme and the host; that must never allocate.
void BM_ReadSchemeAndHost(benchmark::State& state) {
  static const std::vector<Url> urls = [] {
    std::vector<Url> parsed;
    for (const Case& c : Parsed(velmora::bench::AppLinkInputs())) {
      if (auto url = Parse(c.input, c.base ? &*c.base : nullptr)) parsed.push_back(std::move(*url));
    }
    return parsed;
  }();
  const std::size_t bytes = velmora::bench::AllocatedBytes();
  std::size_t length = 0;
  for (auto _ : state) {
    for (const Url& url : urls) {
      length += url.scheme().size() + url.host().size() + (url.has_host() ? 1 : 0);
    }
    benchmark::DoNotOptimize(length);
  }
  state.counters["bytes_allocated"] = static_cast<double>(velmora::bench::AllocatedBytes() - bytes);
  state.counters["time_per_url"] = benchmark::Counter(
      static_cast<double>(urls.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSchemeAndHost);

}  // namespace

BENCHMARK_MAIN();
