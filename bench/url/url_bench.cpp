// URL parser speed and memory: time per URL on the WPT inputs and on a
// generated list of the links the shell sees (app pages, Google sign-in,
// mail and phone links), bytes allocated per parse, and proof that reading
// a parsed URL's scheme and host allocates nothing.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "lone_surrogates.h"
#include "url/url.h"

namespace {

using velmora::url::Parse;
using velmora::url::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

std::vector<Case> WptCases() {
  std::ifstream file(std::string(VELMORA_SHARED_DIR) + "/wpt/urltestdata.json", std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  const auto data =
      nlohmann::json::parse(velmora::tools::ReplaceLoneSurrogateEscapes(text.str()));
  std::vector<Case> cases;
  for (const auto& test : data) {
    if (!test.is_object()) continue;
    Case c{test["input"].get<std::string>(), std::nullopt};
    if (!test["base"].is_null()) {
      c.base = Parse(test["base"].get<std::string>());
      if (!c.base) continue;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Links of the kinds the shell routes, in realistic proportions.
std::vector<Case> AppLinks() {
  std::mt19937 random(2026);
  auto number = [&](int limit) { return std::to_string(random() % static_cast<unsigned>(limit)); };
  auto token = [&](std::size_t length) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += kChars[random() % 64];
    return out;
  };
  std::vector<Case> links;
  for (int i = 0; i < 2000; ++i) {
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        links.push_back({"https://app.velmora.ir/inbox/thread/" + token(16) + "?tab=all&page=" +
                             number(40) + "#message-" + number(200),
                         std::nullopt});
        break;
      case 3:
        links.push_back({"https://app.velmora.ir/index.html", std::nullopt});
        break;
      case 4:
        links.push_back(
            {"https://accounts.google.com/o/oauth2/v2/auth?client_id=" + number(1000000) + "-" +
                 token(32) +
                 ".apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fapp.velmora.ir%2Foauth%2Fgoogle%2Fcallback"
                 "&response_type=code&scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fgmail.readonly"
                 "&access_type=offline&prompt=consent&state=" +
                 token(24),
             std::nullopt});
        break;
      case 5:
        links.push_back({"https://consent.google.com/ml?continue=https://mail.google.com/&gl=IR&hl=fa&pc=m&src=" +
                             number(9),
                         std::nullopt});
        break;
      case 6:
        links.push_back({"mailto:user" + number(5000) + "@example.com?subject=Meeting%20notes&body=See%20you%20at%2010",
                         std::nullopt});
        break;
      case 7:
        links.push_back({"tel:+98-21-" + number(9000) + "-" + number(9000), std::nullopt});
        break;
      case 8:
        links.push_back({"https://app.velmora.ir/\xD8\xAC\xD8\xB3\xD8\xAA\xD8\xAC\xD9\x88?q=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", std::nullopt});
        break;
      default:
        links.push_back({"../settings/integrations/" + token(8) + "?from=menu",
                         Parse("https://app.velmora.ir/inbox/thread/abc")});
        break;
    }
  }
  return links;
}

void ParseAll(benchmark::State& state, const std::vector<Case>& cases) {
  if (cases.empty()) {
    state.SkipWithError("no inputs (WPT data not found under VELMORA_SHARED_DIR)");
    return;
  }
  // Allocations of one pass, outside the timed loop.
  const std::size_t calls = velmora::bench::AllocationCount();
  const std::size_t bytes = velmora::bench::AllocatedBytes();
  for (const Case& c : cases) benchmark::DoNotOptimize(Parse(c.input, c.base ? &*c.base : nullptr));
  const double count = static_cast<double>(cases.size());
  state.counters["allocs_per_parse"] = static_cast<double>(velmora::bench::AllocationCount() - calls) / count;
  state.counters["bytes_per_parse"] = static_cast<double>(velmora::bench::AllocatedBytes() - bytes) / count;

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
  static const std::vector<Case> cases = WptCases();
  ParseAll(state, cases);
}
BENCHMARK(BM_ParseWptInputs);

void BM_ParseAppLinks(benchmark::State& state) {
  static const std::vector<Case> cases = AppLinks();
  ParseAll(state, cases);
}
BENCHMARK(BM_ParseAppLinks);

// Classification reads the scheme and the host; that must never allocate.
void BM_ReadSchemeAndHost(benchmark::State& state) {
  static const std::vector<Url> urls = [] {
    std::vector<Url> parsed;
    for (const Case& c : AppLinks()) {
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
