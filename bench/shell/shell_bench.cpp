// The core's per-event costs: a navigation from URL text to decision, link
// classification and a focus gain with nothing pending (both must not
// allocate), and one lookup of the embedded page.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "allocation_counter.h"
#include "shell/assets.h"
#include "fake_framework.h"
#include "shell/link_class.h"
#include "shell/refresh.h"
#include "shell/routing.h"

namespace velmora {
namespace {

constexpr const char* kAddresses[] = {
    "https://app.velmora.ir/inbox?folder=2#top",
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=x&scope=email",
    "mailto:someone@example.com?subject=Hello",
    "http://example.com/",
};

// Reports the allocations per iteration and fails the run if `must_be_zero`
// and any were made.
void ReportAllocations(benchmark::State& state, std::size_t before, bool must_be_zero) {
  const std::size_t made = bench::AllocationCount() - before;
  state.counters["allocations_per_call"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
  if (must_be_zero && made != 0) state.SkipWithError("allocated");
}

void BM_NavigationDecisionFromText(benchmark::State& state) {
  const std::string_view text = kAddresses[state.range(0)];
  state.SetLabel(std::string(text.substr(0, text.find(':'))) + " " +
                 std::string(LinkClassName(ClassifyLink(*url::Parse(text)))));
  const framework::NavigationCallback navigate =
      NavigationHandler(MakeSignInHandoffFlag(), [](std::string_view) { return framework::Status(); });
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) {
    std::optional<url::Url> url = url::Parse(text);
    benchmark::DoNotOptimize(navigate(*url));
  }
  ReportAllocations(state, before, false);
}
BENCHMARK(BM_NavigationDecisionFromText)->DenseRange(0, std::size(kAddresses) - 1);

void BM_ClassifyLink(benchmark::State& state) {
  const url::Url url = *url::Parse(kAddresses[state.range(0)]);
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyLink(url));
  ReportAllocations(state, before, true);
}
BENCHMARK(BM_ClassifyLink)->DenseRange(0, std::size(kAddresses) - 1);

void BM_FocusGainWithNothingPending(benchmark::State& state) {
  framework::App app;
  framework::WebViewWindow& window = fake::AddWindow(app, "main");
  const framework::WindowEventCallback handler = WindowEventHandler(MakeSignInHandoffFlag());
  const framework::WindowEvent focus_gained{.kind = framework::WindowEventKind::Focused, .focused = true};
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) handler(window, focus_gained);
  ReportAllocations(state, before, true);
}
BENCHMARK(BM_FocusGainWithNothingPending);

void BM_WindowMoved(benchmark::State& state) {
  framework::App app;
  framework::WebViewWindow& window = fake::AddWindow(app, "main");
  const framework::WindowEventCallback handler = WindowEventHandler(MakeSignInHandoffFlag());
  const framework::WindowEvent moved{.kind = framework::WindowEventKind::Moved, .focused = false};
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) handler(window, moved);
  ReportAllocations(state, before, true);
}
BENCHMARK(BM_WindowMoved);

void BM_LookupFallbackPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LookupAsset(ShippedAssetTable(), "/index.html"));
}
BENCHMARK(BM_LookupFallbackPage);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
