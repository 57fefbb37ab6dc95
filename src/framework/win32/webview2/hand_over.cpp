// Hand-overs to the system: the gate in front of them, and their run from
// the window's own loop.
//
// The gate holds one permit. It is granted at start (a page may send the
// user to sign-in on its own, once) and again by each button press, touch
// or pen contact and activating key press that the thread's message loops
// see aimed at the web view (NoteUserInput): input that no page and no
// script of the program's own can make. A hand-over uses the permit up,
// whoever started it.
//
// Not every user's hand comes as an input message. A screen reader (UI
// Automation's Invoke, IAccessible's default action) or a voice command
// activates a link through the engine's accessibility tree: Chromium gives
// the page its user activation (AXObject's native click notifies it) and
// the engine reports the navigation as IsUserInitiated, but no message
// reaches any loop of ours. So where the permit is missing, and only while
// assistive technology runs (assistive_technology.cpp), the engine's
// IsUserInitiated counts as one input, once per activation. For everyone
// else it would only add ways in: Microsoft reads it as "anything that
// JavaScript did not start", the program's own navigations and what a page
// does inside the program's script included.
//
// It counts only when no hand-over, no new window, no script of the
// program's own (from its submission to its completion) and no navigation
// the program asked for lies within kActivationQuiet before the moment the
// navigation first started, or any time since. A navigation is judged from
// its first NavigationStarting, kept by its id: a server redirect keeps the
// id and the flag, and comes when the server chooses, so judged on its own
// a redirect answered 9 s late would be a second hand-over for one click.
// Why one activation can never launch twice: Chromium's transient
// activation lasts 5 s from the input that gave it (HTML's transient
// activation duration), and navigating does not use it up, so every
// navigation a page starts from one activation starts within 5 s of the
// first one that went through, inside the quiet time. A script looping
// over tel: after that activation therefore gets one hand-over in all.
//
// The program's own Navigate and Reload are reported IsUserInitiated too
// (Microsoft, on the WebView2 feedback tracker). They are known by what
// they are, not by being the next to start: a Reload by its NavigationKind
// (where the runtime tells it, 1.0.1901.177 and later) and the address it
// reloads, a Navigate by its kind and address; they and their redirects
// never count. A page navigation already on its way when the program asks
// cannot take the program's place, and should one of the same kind and
// address do so, the program's own then falls within the quiet time that
// asking began. ExecuteScript runs when the page's renderer is free, and
// what the page does meanwhile has the user's activation: a script counts
// from its submission until the engine reports it completed (or failed).
//
// A new window that the engine itself would open needs IsUserInitiated and
// an input made within the engine's activation span (5 s) that no window
// used yet, one window per input; inside a program script's quiet time,
// the input must have been made inside it too. Where there is none, the
// engine's word under the rule above.
//
// The input reaches the loops only when the engine was created with host
// input processing (engine.cpp; WebView2 1.0.3351.48 and later). Without it
// the permit is never granted again after start, and only the engine's
// word, while assistive technology runs, lets the user's activations hand
// over. New windows then rest on the engine's own rule, under which
// window.open uses up the page's activation, except inside a program
// script's quiet time.
//
// A withheld hand-over is a refusal: silent, the callback is not asked, the
// page stays; the window shows nothing of its own for it. The engine's
// event only learns that it is cancelled; the callback that opens the
// address runs after the event has returned, so an "open with" picker or a
// slow handler never runs inside the engine's handler. The system's prompts
// are owned by the web view's window.
#include <algorithm>
#include <memory>
#include <utility>

#include "framework/win32/opener.h"
#include "framework/win32/text.h"
#include "framework/win32/webview2/engine_core.h"
#include "framework/win32/webview2/text.h"

namespace velmora::webview2 {
namespace {

// Chromium's 5 s of transient activation, with room for a busy machine
// between the input and the engine's event.
constexpr ULONGLONG kActivationQuiet = 8'000;  // ms
// How long after an input a window may still open for it: the engine's own
// activation span.
constexpr ULONGLONG kInputSpan = 5'000;  // ms
// Navigations whose first start is kept: more than a page can have on
// their way at once.
constexpr std::size_t kNavigationsKept = 32;
constexpr std::size_t kProgramNavigationsKept = 4;

// A script whose completion never came (WebView2 does not always call the
// handler: a renderer that hung or crashed, a deferral held meanwhile) counts
// as ended this long after it was sent, so that it cannot hold the gate shut
// for the rest of the run.
constexpr ULONGLONG kScriptGivenUp = 60'000;  // ms

void Spend(EngineCore& core) { core.activation_spent_at = GetTickCount64(); }

bool InScriptQuiet(const EngineCore& core, ULONGLONG now) {
  if (core.scripts_running > 0) {
    return now < core.script_submitted_at + kScriptGivenUp + kActivationQuiet ||
           (core.script_ended_at && now < *core.script_ended_at + kActivationQuiet);
  }
  return core.script_ended_at && now < *core.script_ended_at + kActivationQuiet;
}

// The engine's word for something that first started at `started`.
bool EngineWordCounts(const EngineCore& core, ULONGLONG started) {
  if (core.scripts_running > 0 && started < core.script_submitted_at + kScriptGivenUp + kActivationQuiet) return false;
  if (core.activation_spent_at && *core.activation_spent_at + kActivationQuiet > started) return false;
  return AssistiveTechnologyRunning();
}

bool PassesGate(EngineCore& core, std::optional<ULONGLONG> activation) {
  const bool passes =
      std::exchange(core.hand_over_permit, false) || (activation && EngineWordCounts(core, *activation));
  if (passes) Spend(core);
  return passes;
}

// An input no window has used yet, recent enough to be the one the request
// came from.
bool FreshInput(const EngineCore& core, ULONGLONG now) {
  if (core.inputs == core.inputs_at_last_window || now - core.input_at > kInputSpan) return false;
  return !InScriptQuiet(core, now) || core.input_at >= core.script_quiet_since;
}

std::string Serialized(const std::string& text) {
  const std::optional<url::Url> url = url::Parse(text);
  return url ? std::string(url->href()) : text;
}

void ExpectProgramNavigation(EngineCore& core, bool reload, std::string address) {
  Spend(core);
  if (core.program_navigations.size() >= kProgramNavigationsKept) {
    core.program_navigations.erase(core.program_navigations.begin());
  }
  core.program_navigations.push_back({reload, Serialized(address)});
}

void WithdrawProgramNavigation(EngineCore& core) {
  if (!core.program_navigations.empty()) core.program_navigations.pop_back();
}

// Takes the program's navigation that this first start is, if any.
bool TakeProgramNavigation(EngineCore& core, const NavigationStartFacts& facts) {
  const auto program = std::find_if(
      core.program_navigations.begin(), core.program_navigations.end(), [&facts](const auto& expected) {
        const bool kind_matches =
            !facts.kind || *facts.kind == (expected.reload ? COREWEBVIEW2_NAVIGATION_KIND_RELOAD
                                                           : COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT);
        return kind_matches && expected.address == facts.address;
      });
  if (program == core.program_navigations.end()) return false;
  core.program_navigations.erase(program);
  return true;
}

}  // namespace

void NoteUserInput(EngineCore& core) {
  if (!core.host_input) return;
  core.hand_over_permit = true;
  ++core.inputs;
  core.input_at = GetTickCount64();
}

bool MayOpenWindow(const EngineCore& core, bool user_initiated) {
  if (!user_initiated) return false;
  const ULONGLONG now = GetTickCount64();
  if (!core.host_input) return !InScriptQuiet(core, now);
  return FreshInput(core, now) || EngineWordCounts(core, now);
}

void WindowOpened(EngineCore& core) {
  core.inputs_at_last_window = core.inputs;
  Spend(core);
}

HRESULT NavigateAsProgram(EngineCore& core, LPCWSTR uri) {
  if (!core.webview) return E_POINTER;
  ExpectProgramNavigation(core, false, framework::win32::Utf16ToUtf8(uri));
  const HRESULT result = core.webview->Navigate(uri);
  if (FAILED(result)) WithdrawProgramNavigation(core);
  return result;
}

HRESULT ReloadAsProgram(EngineCore& core) {
  if (!core.webview) return E_POINTER;
  LPWSTR source = nullptr;
  ExpectProgramNavigation(core, true, SUCCEEDED(core.webview->get_Source(&source)) ? TakeEngineString(source) : "");
  const HRESULT result = core.webview->Reload();
  if (FAILED(result)) WithdrawProgramNavigation(core);
  return result;
}

std::uint64_t ProgramScriptSubmitted(EngineCore& core) {
  const ULONGLONG now = GetTickCount64();
  if (!InScriptQuiet(core, now)) core.script_quiet_since = now;
  ++core.scripts_running;
  core.script_submitted_at = now;
  Spend(core);
  return core.script_generation;
}

void ProgramScriptCompleted(EngineCore& core, std::uint64_t generation) {
  if (generation != core.script_generation || core.scripts_running == 0) return;
  --core.scripts_running;
  core.script_ended_at = GetTickCount64();
  Spend(core);
}

void ForgetProgramScripts(EngineCore& core) {
  // Scripts of a closed web view or a failed renderer never complete; the
  // quiet time their end would have begun starts now.
  if (core.scripts_running > 0) {
    core.scripts_running = 0;
    core.script_ended_at = GetTickCount64();
    Spend(core);
  }
  ++core.script_generation;
}

void ForgetWebViewActivity(EngineCore& core) {
  // A new browser process numbers its navigations anew.
  ForgetProgramScripts(core);
  core.navigations.clear();
  core.program_navigations.clear();
}

std::optional<ULONGLONG> FirstStartUnlessProgram(EngineCore& core, const NavigationStartFacts& facts) {
  auto seen = std::find_if(core.navigations.begin(), core.navigations.end(),
                           [&facts](const auto& start) { return start.id == facts.id; });
  if (seen == core.navigations.end()) {
    // A redirect whose first start was not seen is nobody's that we know.
    const bool program = facts.redirected || TakeProgramNavigation(core, facts);
    if (core.navigations.size() >= kNavigationsKept) core.navigations.pop_front();
    core.navigations.push_back({facts.id, GetTickCount64(), program});
    seen = std::prev(core.navigations.end());
  }
  if (seen->program) return std::nullopt;
  return seen->at;
}

void HandOverLater(EngineCore& core, const WeakCore& weak, url::Url url, HandOverPath path,
                   std::optional<ULONGLONG> activation) {
  if (!PassesGate(core, activation)) return;
  Defer(core, [weak, url = std::move(url), path]() mutable {
    const std::shared_ptr<EngineCore> alive = weak.lock();
    if (!alive) return;
    const framework::win32::OpenerOwner owner(alive->parent);
    // The callbacks hand the address over (and write a failure line); their
    // answer is already given.
    if (path == HandOverPath::Navigation) {
      if (alive->events.on_navigation) alive->events.on_navigation(url);
    } else if (alive->events.on_new_window) {
      alive->events.on_new_window(std::move(url), framework::WindowFeatures{});
    }
  });
}

}  // namespace velmora::webview2
