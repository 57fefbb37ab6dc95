#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fake_framework.h"
#include "shell/refresh.h"

namespace velmora {
namespace {

using framework::WindowEvent;
using framework::WindowEventKind;

constexpr WindowEvent kFocusGained{.kind = WindowEventKind::Focused, .focused = true};
constexpr WindowEvent kFocusLost{.kind = WindowEventKind::Focused, .focused = false};

struct RefreshTest : testing::Test {
  framework::App app;
  framework::WebViewWindow& main_window = fake::AddWindow(app, "main");
  SignInHandoffFlag flag = MakeSignInHandoffFlag();
  framework::WindowEventCallback handler = WindowEventHandler(flag);
};

TEST_F(RefreshTest, FirstFocusGainAfterLaunchEvaluatesNothing) {
  EXPECT_FALSE(flag->load());
  handler(main_window, kFocusGained);
  EXPECT_TRUE(main_window.scripts.empty());
}

TEST_F(RefreshTest, PendingRefreshIsEvaluatedOnceAtTheNextFocusGain) {
  flag->store(true);  // two hand-overs merge into one pending refresh
  flag->store(true);
  handler(main_window, kFocusGained);
  ASSERT_EQ(main_window.scripts.size(), 1u);
  EXPECT_EQ(main_window.scripts[0], RefreshScript);
  EXPECT_FALSE(flag->load());
  handler(main_window, kFocusGained);
  EXPECT_EQ(main_window.scripts.size(), 1u);
}

TEST_F(RefreshTest, OtherEventsAndFocusLossLeaveTheFlag) {
  flag->store(true);
  for (WindowEventKind kind : {WindowEventKind::Resized, WindowEventKind::Moved, WindowEventKind::CloseRequested,
                               WindowEventKind::Destroyed, WindowEventKind::ScaleFactorChanged,
                               WindowEventKind::FileDragDrop, WindowEventKind::ThemeChanged}) {
    // A kind other than a focus change never counts, whatever its boolean says.
    handler(main_window, WindowEvent{.kind = kind, .focused = true});
  }
  handler(main_window, kFocusLost);
  EXPECT_TRUE(flag->load());
  EXPECT_TRUE(main_window.scripts.empty());
}

TEST_F(RefreshTest, FocusGainOfAnyWindowAddressesTheMainWindow) {
  framework::WebViewWindow& other = fake::AddWindow(app, "other");
  flag->store(true);
  handler(other, kFocusGained);
  EXPECT_TRUE(other.scripts.empty());
  EXPECT_EQ(main_window.scripts.size(), 1u);
}

TEST_F(RefreshTest, WithoutMainWindowThePendingRefreshIsDropped) {
  framework::App lone_app;
  framework::WebViewWindow& other = fake::AddWindow(lone_app, "other");
  flag->store(true);
  handler(other, kFocusGained);
  EXPECT_FALSE(flag->load());
  EXPECT_TRUE(other.scripts.empty());
  // A main window that appears later gets nothing either.
  framework::WebViewWindow& late_main = fake::AddWindow(lone_app, "main");
  handler(other, kFocusGained);
  EXPECT_TRUE(late_main.scripts.empty());
}

TEST_F(RefreshTest, SubmissionFailureIsNotRetried) {
  main_window.evaluate_answer = framework::Error{"engine gone"};
  flag->store(true);
  handler(main_window, kFocusGained);
  handler(main_window, kFocusGained);
  EXPECT_EQ(main_window.scripts.size(), 1u);
  EXPECT_FALSE(flag->load());
}

TEST(RefreshScript, LayoutIsIndentedAsStored) {
  ASSERT_EQ(RefreshScript.size(), 506u);
  EXPECT_TRUE(RefreshScript.starts_with("\n" + std::string(28, ' ') + "(async () => {\n"));
  EXPECT_TRUE(RefreshScript.ends_with("\n" + std::string(28, ' ') + "})();\n" + std::string(24, ' ')));
  EXPECT_NE(RefreshScript.find("\n" + std::string(34, ' ') + "await window.secretaryRefreshStatus();\n"),
            std::string_view::npos);
  for (char c : RefreshScript) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
}

// The script, run for real in Node against pages of each kind. The harness
// stubs `window`, records console.warn and reports one line per page.
constexpr std::string_view kHarness = R"js(
const fs = require("fs");
const script = fs.readFileSync(process.argv[2], "utf8");
const pages = {
  "none": () => ({}),
  "not-a-function": () => ({ secretaryRefreshStatus: "refresh" }),
  "getter-throws": (state) => Object.defineProperty({}, "secretaryRefreshStatus", {
    get() { throw state.error; } }),
  "throws": (state) => ({ secretaryRefreshStatus() { state.calls++; throw state.error; } }),
  "resolves": (state) => ({ secretaryRefreshStatus: async (...args) => { state.calls++; state.args = args.length; } }),
  "rejects": (state) => ({ secretaryRefreshStatus: () => { state.calls++; return Promise.reject(state.error); } }),
};
(async () => {
  for (const [name, makePage] of Object.entries(pages)) {
    const state = { calls: 0, args: 0, error: new Error(name + " failed"), warnings: [] };
    globalThis.window = makePage(state);
    console.warn = (...args) => state.warnings.push(args);
    const result = (0, eval)(script);
    const isPromise = result instanceof Promise;
    await result;
    const warnings = state.warnings.map((args) => args.length + ":" + args[0] + ":" + (args[1] === state.error));
    process.stdout.write(`${name} promise=${isPromise} calls=${state.calls} args=${state.args} warnings=[${warnings}]\n`);
  }
})();
)js";

TEST(RefreshScript, RunsInAJavaScriptEngine) {
#ifndef VELMORA_NODE
  GTEST_SKIP() << "node was not found when the tests were configured";
#else
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("velmora-refresh-script-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "script.js", std::ios::binary) << RefreshScript;
  std::ofstream(dir / "harness.js", std::ios::binary) << kHarness;
  const std::string command =
      std::string(VELMORA_NODE) + " '" + (dir / "harness.js").string() + "' '" + (dir / "script.js").string() + "'";
  FILE* node = popen(command.c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::string output;
  std::array<char, 512> chunk;
  while (std::size_t read = std::fread(chunk.data(), 1, chunk.size(), node)) output.append(chunk.data(), read);
  const int status = pclose(node);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output,
            "none promise=true calls=0 args=0 warnings=[]\n"
            "not-a-function promise=true calls=0 args=0 warnings=[]\n"
            "getter-throws promise=true calls=0 args=0 warnings=[2:Google connection refresh failed::true]\n"
            "throws promise=true calls=1 args=0 warnings=[2:Google connection refresh failed::true]\n"
            "resolves promise=true calls=1 args=0 warnings=[]\n"
            "rejects promise=true calls=1 args=0 warnings=[2:Google connection refresh failed::true]\n");
#endif
}

}  // namespace
}  // namespace velmora
