// Hand-overs to the system: the gate in front of them, and their run from
// the window's own loop.
//
// The gate holds one permit. The engine tells, for each navigation and
// new-window request, whether the user's own input started it
// (IsUserInitiated); such a hand-over stands for the input that set the
// permit, and goes through. Any other hand-over needs the permit, which is
// granted once at start (a page may send the user to sign-in on its own,
// once) and used up by every hand-over that passes, whoever started it. A
// page's script alone therefore hands over at most once per run, after
// which only the user's hand does. A withheld hand-over is a refusal:
// silent, the callback is not asked, the page stays.
//
// The engine's event only learns that it is cancelled; the callback that
// opens the address runs after the event has returned, so an "open with"
// picker or a slow handler never runs inside the engine's handler.
#include <memory>
#include <utility>

#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {
namespace {

bool PassGate(EngineCore& core, bool user_initiated) {
  if (!user_initiated && !core.hand_over_permit) return false;
  core.hand_over_permit = false;
  return true;
}

}  // namespace

void HandOverLater(EngineCore& core, const WeakCore& weak, url::Url url, HandOverPath path, bool user_initiated) {
  if (!PassGate(core, user_initiated)) return;
  Defer(core, [weak, url = std::move(url), path]() mutable {
    const std::shared_ptr<EngineCore> alive = weak.lock();
    if (!alive) return;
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
