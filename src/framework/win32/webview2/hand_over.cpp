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
// reaches any loop of ours. So where the permit is missing, the engine's
// IsUserInitiated counts as one input, once per activation: only when no
// hand-over, no new window and no script of the program's own went through
// within kActivationQuiet before it. Why one activation can never launch
// twice: Chromium's transient activation lasts 5 s from the input that gave
// it (HTML's transient activation duration), and navigating does not use it
// up, so every navigation a page makes from one activation falls within 5 s
// of the first one that went through, inside the quiet time. A script
// looping over tel: after that activation therefore gets one hand-over in
// all. The program's own Navigate and Reload are reported IsUserInitiated
// too (Microsoft, on the WebView2 feedback tracker): they and their
// redirects are known by their navigation id and never count; a script the
// program runs in the page (the sign-in refresh) may run as if the user had
// acted, so it restarts the quiet time.
//
// A new window that the engine itself would open needs IsUserInitiated and
// an input since the last window it was let open (one window per input), or
// where there was none, the activation rule above.
//
// The input reaches the loops only when the engine was created with host
// input processing (engine.cpp; WebView2 1.0.3351.48 and later). Without it
// the permit is never granted again after start, and the activation rule
// is what lets the user's clicks hand over: one hand-over per activation,
// at most one per kActivationQuiet. New windows then rest on the engine's
// own rule, under which window.open uses up the page's activation.
//
// A withheld hand-over is a refusal: silent, the callback is not asked, the
// page stays. The engine's event only learns that it is cancelled; the
// callback that opens the address runs after the event has returned, so an
// "open with" picker or a slow handler never runs inside the engine's
// handler. The system's prompts are owned by the web view's window.
#include <memory>
#include <utility>

#include "framework/win32/opener.h"
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {
namespace {

// Chromium's 5 s of transient activation, with room for a busy machine
// between the input and the engine's event.
constexpr ULONGLONG kActivationQuiet = 8'000;  // ms

bool ActivationUnspent(const EngineCore& core) {
  return !core.activation_spent_at || GetTickCount64() - *core.activation_spent_at >= kActivationQuiet;
}

bool PassesGate(EngineCore& core, bool engine_activation) {
  const bool passes =
      std::exchange(core.hand_over_permit, false) || (engine_activation && ActivationUnspent(core));
  if (passes) core.activation_spent_at = GetTickCount64();
  return passes;
}

}  // namespace

void NoteUserInput(EngineCore& core) {
  if (!core.host_input) return;
  core.hand_over_permit = true;
  ++core.inputs;
}

bool MayOpenWindow(const EngineCore& core, bool user_initiated) {
  if (!user_initiated) return false;
  return !core.host_input || core.inputs != core.inputs_at_last_window || ActivationUnspent(core);
}

void WindowOpened(EngineCore& core) {
  core.inputs_at_last_window = core.inputs;
  core.activation_spent_at = GetTickCount64();
}

HRESULT NavigateAsProgram(EngineCore& core, LPCWSTR uri) {
  if (!core.webview) return E_POINTER;
  core.program_navigation_pending = true;
  const HRESULT result = core.webview->Navigate(uri);
  if (FAILED(result)) core.program_navigation_pending = false;
  return result;
}

HRESULT ReloadAsProgram(EngineCore& core) {
  if (!core.webview) return E_POINTER;
  core.program_navigation_pending = true;
  const HRESULT result = core.webview->Reload();
  if (FAILED(result)) core.program_navigation_pending = false;
  return result;
}

void NoteProgramScript(EngineCore& core) { core.activation_spent_at = GetTickCount64(); }

bool IsProgramNavigation(EngineCore& core, UINT64 id, bool redirected) {
  if (!redirected && std::exchange(core.program_navigation_pending, false)) core.program_navigation_id = id;
  return core.program_navigation_id == id;
}

void HandOverLater(EngineCore& core, const WeakCore& weak, url::Url url, HandOverPath path,
                   bool engine_activation) {
  if (!PassesGate(core, engine_activation)) return;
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
