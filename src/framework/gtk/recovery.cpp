// The window brings its page back by itself:
//   - when the web process dies, it reloads the page within the shared
//     crash-reload budget; past it (a crash loop) the page is left alone and
//     the notice bar says that F5 reloads;
//   - when the main frame failed to load for want of network, it loads the
//     page again when GIO's network monitor says the network is back, and
//     meanwhile retries at growing intervals while the monitor says the
//     network is up (the server may be what was down).
#include <algorithm>
#include <chrono>

#include "framework/reload_budget.h"
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr guint kFirstRetrySeconds = 2;
constexpr guint kLastRetrySeconds = 60;

struct Recovery {
  WebViewWindow* window = nullptr;
  CrashReloadBudget crash_reloads;
  std::string offline_uri;  // the page that failed for want of network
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

// Whether the error says the page could not be reached: no network, no name
// resolution, no connection. Not a refused navigation, a cancelled load or a
// certificate error, which another try would not change.
bool IsWantOfNetwork(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return true;
  if (error->domain == WEBKIT_NETWORK_ERROR) return error->code == WEBKIT_NETWORK_ERROR_TRANSPORT;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_TIMED_OUT:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
        return true;
      default:
        return false;
    }
  }
  return false;
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                      gpointer data) {
  Recovery& recovery = Of(data);
  if (failing_uri != nullptr && IsWantOfNetwork(error)) {
    recovery.offline_uri = failing_uri;
    ScheduleRetry(recovery);
  }
  return FALSE;  // the engine shows its error page meanwhile
}

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Every page the window shows comes over TLS; the engine's error page
  // does not. A page that arrived ends the waiting.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags flags{};
  if (!webkit_web_view_get_tls_info(web_view, &certificate, &flags)) return;
  Recovery& recovery = Of(data);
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
    ShowNotice(*recovery.window, "صفحه از کار افتاد. برای بارگذاری دوباره F5 را بزنید.");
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
