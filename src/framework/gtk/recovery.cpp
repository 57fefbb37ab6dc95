// The window brings its page back by itself:
//   - when the web process dies, it reloads the page within the shared
//     crash-reload budget; past it (a crash loop) the page is left alone and
//     the notice bar says that F5 reloads;
//   - when the main frame failed to load (no network, no name, no
//     connection, no secure connection), it shows the shell's page that says
//     so (error_page.cpp) and loads the address again when GIO's network
//     monitor says the network is back, and meanwhile retries at growing
//     intervals while the monitor says the network is up (the server, or a
//     network that intercepts secure connections, may be what was wrong).
#include <algorithm>
#include <chrono>
#include <utility>

#include "framework/reload_budget.h"
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr guint kFirstRetrySeconds = 2;
constexpr guint kLastRetrySeconds = 60;

struct Recovery {
  WebViewWindow* window = nullptr;
  CrashReloadBudget crash_reloads;
  std::string offline_uri;       // the page that failed to load
  bool showing_failure = false;  // the failure page is on its way in
  guint retry_seconds = kFirstRetrySeconds;
  guint retry_source = 0;
  guint reload_source = 0;
  gulong network_handler = 0;
};

Recovery& Of(gpointer data) { return *static_cast<Recovery*>(data); }

bool NetworkAvailable() {
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

void CancelRetry(Recovery& recovery) {
  if (recovery.retry_source != 0) g_source_remove(recovery.retry_source);
  recovery.retry_source = 0;
}

void LoadOfflinePage(Recovery& recovery) {
  CancelRetry(recovery);
  if (recovery.offline_uri.empty()) return;
  // A load that fails again names the page anew (OnLoadFailed).
  const std::string uri = std::move(recovery.offline_uri);
  recovery.offline_uri.clear();
  webkit_web_view_load_uri(recovery.window->web_view, uri.c_str());
}

void ScheduleRetry(Recovery& recovery) {
  CancelRetry(recovery);
  if (!NetworkAvailable()) return;  // the monitor's change brings it back
  recovery.retry_source = g_timeout_add_seconds(
      recovery.retry_seconds,
      [](gpointer data) -> gboolean {
        Recovery& due = Of(data);
        due.retry_source = 0;
        LoadOfflinePage(due);
        return G_SOURCE_REMOVE;
      },
      &recovery);
  recovery.retry_seconds = std::min(recovery.retry_seconds * 2, kLastRetrySeconds);
}

void ShowAndRetry(Recovery& recovery, const char* failing_uri, LoadFailure failure) {
  recovery.offline_uri = failing_uri;
  recovery.showing_failure = true;
  ShowLoadFailure(*recovery.window, failing_uri, failure);
  ScheduleRetry(recovery);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                      gpointer data) {
  std::optional<LoadFailure> failure = ClassifyLoadFailure(error);
  if (failing_uri == nullptr || !failure) return FALSE;  // nothing to show
  ShowAndRetry(Of(data), failing_uri, *failure);
  return TRUE;
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*,
                                   GTlsCertificateFlags, gpointer data) {
  if (failing_uri == nullptr) return FALSE;
  ShowAndRetry(Of(data), failing_uri, LoadFailure::SecureConnection);
  return TRUE;
}

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  Recovery& recovery = Of(data);
  // The failure page arrives like a page of the failed address.
  if (std::exchange(recovery.showing_failure, false)) return;
  // Every page the window shows comes over TLS. A page that arrived ends
  // the waiting.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags flags{};
  if (!webkit_web_view_get_tls_info(web_view, &certificate, &flags)) return;
  recovery.offline_uri.clear();
  recovery.retry_seconds = kFirstRetrySeconds;
  CancelRetry(recovery);
}

void OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
  Recovery& recovery = Of(data);
  if (!available || recovery.offline_uri.empty()) return;
  recovery.retry_seconds = kFirstRetrySeconds;
  LoadOfflinePage(recovery);
}

void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                         gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  Recovery& recovery = Of(data);
  if (recovery.reload_source != 0) return;  // a reload is already on its way
  if (!recovery.crash_reloads.TakeReload(std::chrono::steady_clock::now())) {
    ShowNotice(*recovery.window, recovery.window->texts.page_crashed);
    return;
  }
  // Reload from the loop, once the engine has finished with the process.
  recovery.reload_source = g_idle_add(
      [](gpointer owner) -> gboolean {
        Recovery& due = Of(owner);
        due.reload_source = 0;
        webkit_web_view_reload(due.window->web_view);
        return G_SOURCE_REMOVE;
      },
      &recovery);
}

}  // namespace

void ConnectRecovery(WebViewWindow& window) {
  auto* recovery = new Recovery;
  recovery->window = &window;
  g_signal_connect(window.web_view, "web-process-terminated", G_CALLBACK(OnProcessTerminated),
                   recovery);
  g_signal_connect(window.web_view, "load-failed", G_CALLBACK(OnLoadFailed), recovery);
  g_signal_connect(window.web_view, "load-failed-with-tls-errors",
                   G_CALLBACK(OnLoadFailedWithTlsErrors), recovery);
  g_signal_connect(window.web_view, "load-changed", G_CALLBACK(OnLoadChanged), recovery);
  recovery->network_handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                               G_CALLBACK(OnNetworkChanged), recovery);
  window.on_destroy.push_back([recovery, web_view = window.web_view] {
    g_signal_handlers_disconnect_by_data(web_view, recovery);
    g_signal_handler_disconnect(g_network_monitor_get_default(), recovery->network_handler);
    CancelRetry(*recovery);
    if (recovery->reload_source != 0) g_source_remove(recovery->reload_source);
    delete recovery;
  });
}

}  // namespace velmora::framework::gtk
