// The hand-over gate: every address that reaches the window's callbacks
// passes here, and one that the routing would hand to the system (a sign-in
// page, mailto:, tel:) passes only with the window's one permit, which it
// uses up. The permit is set at start, so a page that sends the user to
// sign-in on its own can do so once, and again by each button press, touch
// or key press that GTK delivers to the window: input that no page can
// make. However a page tries (a script loop, a frame setting top.location,
// redirects), it launches at most one application per input of the user.
// Held back at the gate, an address is refused silently: the callback is
// not asked, so nothing is opened, written or flagged.
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

bool PassesGate(WebViewWindow& window, const url::Url& url) {
  if (!HandsOver(window.routing, url)) return true;
  if (!window.hand_over_permit) return false;
  window.hand_over_permit = false;
  return true;
}

}  // namespace

void NoteUserInput(WebViewWindow& window) {
  ++window.gestures;
  window.hand_over_permit = true;
}

bool AskNavigation(WebViewWindow& window, const url::Url& url) {
  if (!PassesGate(window, url)) return false;
  return !window.on_navigation || window.on_navigation(url);
}

bool AskNewWindow(WebViewWindow& window, url::Url url) {
  if (!PassesGate(window, url)) return false;
  return !window.on_new_window ||
         window.on_new_window(std::move(url), WindowFeatures{}) == NewWindowAnswer::Allow;
}

bool MayShow(WebViewWindow& window, const url::Url& url) {
  if (HandsOver(window.routing, url)) return false;
  return !window.on_navigation || window.on_navigation(url);
}

}  // namespace velmora::framework::gtk
