// The page comes back after a lost network. When the main frame's
// navigation ends in the engine's error page for want of network
// (disconnected, timed out, cannot connect, host name not resolved), the
// page is reloaded as soon as the system's network list reports
// connectivity again; while the system says it is connected (the service
// itself may be what is down) it is retried at growing intervals. A page
// that loads ends the waiting; it also ends a run of "unresponsive"
// reports (process_failed.cpp).
//
// The network list may tell its changes from a thread of its own: its sink
// only marks the change and wakes the window's loop, where the rest runs.
#include <netlistmgr.h>
#include <ocidl.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "framework/win32/app.h"
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {

constexpr UINT kFirstRetry = 2'000;  // ms
constexpr UINT kLastRetry = 60'000;  // ms

class ConnectivitySink;

struct NetworkWatch {
  ComRef<INetworkListManager> list;  // null where the system has none
  ComRef<IConnectionPoint> point;
  DWORD cookie = 0;
  ComRef<ConnectivitySink> sink;
  std::shared_ptr<std::atomic<bool>> changed = std::make_shared<std::atomic<bool>>(false);
  bool offline = false;  // the page failed for want of network
  UINT next_retry = kFirstRetry;
  UINT_PTR timer = 0;
};

namespace {

std::map<UINT_PTR, WeakCore>& RetryTimers() {
  static std::map<UINT_PTR, WeakCore> timers;
  return timers;
}

}  // namespace

class ConnectivitySink final : public ComObject<INetworkListManagerEvents, IID_INetworkListManagerEvents> {
 public:
  ConnectivitySink(HWND window, std::shared_ptr<std::atomic<bool>> changed)
      : window_(window), changed_(std::move(changed)) {}

  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY) override {
    changed_->store(true);
    PostMessageW(window_, framework::win32::kEngineTaskMessage, 0, 0);
    return S_OK;
  }

 private:
  ~ConnectivitySink() override = default;

  HWND window_;
  std::shared_ptr<std::atomic<bool>> changed_;
};

namespace {

bool IsWantOfNetwork(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return true;
    default:
      return false;
  }
}

// Without a network list that tells its changes (or an answer from it) the
// retries alone serve.
bool Connected(const NetworkWatch& watch) {
  NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
  if (!watch.list || watch.cookie == 0 || FAILED(watch.list->GetConnectivity(&connectivity))) return true;
  constexpr int kReachable = NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
                             NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_SUBNET |
                             NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET;
  return (connectivity & kReachable) != 0;
}

void CancelRetry(NetworkWatch& watch) {
  if (watch.timer == 0) return;
  KillTimer(nullptr, watch.timer);
  RetryTimers().erase(watch.timer);
  watch.timer = 0;
}

// A reload that fails again for want of network marks the page anew.
void ReloadOfflinePage(EngineCore& core) {
  NetworkWatch& watch = *core.network;
  CancelRetry(watch);
  watch.offline = false;
  ReloadAsProgram(core);
}

void CALLBACK OnRetryDue(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  const auto found = RetryTimers().find(timer);
  if (found == RetryTimers().end()) return;
  const std::shared_ptr<EngineCore> core = found->second.lock();
  RetryTimers().erase(found);
  if (!core || !core->network || core->network->timer != timer) return;
  core->network->timer = 0;
  if (core->network->offline) ReloadOfflinePage(*core);
}

void ScheduleRetry(EngineCore& core, const WeakCore& weak) {
  NetworkWatch& watch = *core.network;
  CancelRetry(watch);
  if (!Connected(watch)) return;  // the network list's change brings it back
  watch.timer = SetTimer(nullptr, 0, watch.next_retry, OnRetryDue);
  if (watch.timer != 0) RetryTimers()[watch.timer] = weak;
  watch.next_retry = std::min(watch.next_retry * 2, kLastRetry);
}

HRESULT OnNavigationCompleted(const WeakCore& weak, ICoreWebView2NavigationCompletedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->network || args == nullptr) return S_OK;
  NetworkWatch& watch = *core->network;
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_IsSuccess(&success))) return S_OK;
  if (success) {
    core->unresponsive_reports = 0;
    watch.offline = false;
    watch.next_retry = kFirstRetry;
    CancelRetry(watch);
    // The window layer hears of every page loaded (its updater waits for the first).
    if (core->events.on_page_loaded) core->events.on_page_loaded();
  } else if (SUCCEEDED(args->get_WebErrorStatus(&status)) && IsWantOfNetwork(status)) {
    watch.offline = true;
    ScheduleRetry(*core, weak);
  }
  return S_OK;
}

void ListenToNetworkList(NetworkWatch& watch, HWND window) {
  if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                              reinterpret_cast<void**>(watch.list.put())))) {
    return;
  }
  ComRef<IConnectionPointContainer> container;
  if (FAILED(watch.list->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()))) ||
      FAILED(container->FindConnectionPoint(IID_INetworkListManagerEvents, watch.point.put()))) {
    return;
  }
  watch.sink = ComRef<ConnectivitySink>(new ConnectivitySink(window, watch.changed));
  if (FAILED(watch.point->Advise(watch.sink.get(), &watch.cookie))) watch.cookie = 0;
}

}  // namespace

HRESULT WatchNetworkReturn(EngineCore& core, const WeakCore& weak) {
  const auto handler = NavigationCompletedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        return OnNavigationCompleted(weak, args);
      });
  const HRESULT result = core.webview->add_NavigationCompleted(handler.get(), &core.navigation_completed);
  if (FAILED(result)) return result;
  core.network = std::make_shared<NetworkWatch>();
  ListenToNetworkList(*core.network, core.parent);
  return S_OK;
}

void StopWatchingNetworkReturn(EngineCore& core) {
  if (core.webview) core.webview->remove_NavigationCompleted(core.navigation_completed);
  if (!core.network) return;
  NetworkWatch& watch = *core.network;
  CancelRetry(watch);
  if (watch.point && watch.cookie != 0) watch.point->Unadvise(watch.cookie);
  core.network.reset();
}

void TakeConnectivityChange(EngineCore& core) {
  if (!core.network || !core.network->changed->exchange(false)) return;
  if (core.network->offline && Connected(*core.network)) {
    core.network->next_retry = kFirstRetry;
    ReloadOfflinePage(core);
  }
}

}  // namespace velmora::webview2
