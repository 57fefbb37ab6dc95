// Hand-overs to the system: the gate in front of them, and their run from
// the window's own loop.
//
// The gate holds one permit. It is granted at start (a page may send the
// user to sign-in on its own, once) and again by each button press, touch
// or pen contact and non-repeated key press that the window's own message
// loop sees aimed at the web view (NoteUserInput): input that no page and
// no script of the program's own can make. Every hand-over needs the
// permit and uses it up, whoever started it. The engine's IsUserInitiated
// is no permit: a page's script keeps the user's activation for seconds
// after one click, navigating does not use it up, and the program's own
// Navigate and Reload report TRUE. So a page launches at most one
// application per input of the user. A withheld hand-over is a refusal:
// silent, the callback is not asked, the page stays.
//
// A new window that the engine itself would open needs IsUserInitiated and
// an input since the last window it was let open (one window per input).
//
// The input reaches the window's loop only when the engine was created
// with host input processing (engine.cpp; WebView2 1.0.3351.48 and later).
// Without it the permit is never granted again: one hand-over per run, the
// start's. New windows then rest on the engine's own rule, under which
// window.open uses up the page's activation.
//
// The engine's event only learns that it is cancelled; the callback that
// opens the address runs after the event has returned, so an "open with"
// picker or a slow handler never runs inside the engine's handler. The
// system's prompts are owned by the web view's window.
#include <memory>
#include <utility>

#include "framework/win32/opener.h"
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {

void NoteUserInput(EngineCore& core) {
  if (!core.host_input) return;
  core.hand_over_permit = true;
  ++core.inputs;
}

bool MayOpenWindow(const EngineCore& core, bool user_initiated) {
  if (!user_initiated) return false;
  return !core.host_input || core.inputs != core.inputs_at_last_window;
}

void WindowOpened(EngineCore& core) { core.inputs_at_last_window = core.inputs; }

void HandOverLater(EngineCore& core, const WeakCore& weak, url::Url url, HandOverPath path) {
  if (!std::exchange(core.hand_over_permit, false)) return;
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
