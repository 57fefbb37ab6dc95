// Notifications of the page, for the app's own origin only:
//   - the start page's origin is granted them before any web process starts,
//     so that Notification.permission says "granted" there; every request
//     that still reaches the window comes from another origin (a frame's, or
//     a page the window went on to) and is denied, and a script in each
//     frame of another origin says "denied" from the start rather than
//     "default";
//   - they show through the desktop's notification service
//     (org.freedesktop.Notifications) under the application's name, icon
//     and desktop entry, not the engine's. GIO's own notifications would
//     send neither the name nor withdraw one on that service, and the
//     engine's would block the window on the bus and leave the window where
//     it is on a click;
//   - a click brings the window to the front, from minimised too, and gives
//     the page its click event; the page's close() withdraws it.
#include <map>
#include <string>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kDefaultAction = "default";

// Every frame of another origin than the app's: no notifications, and
// its pages are told so. Filled in with the app's origin as a JSON string.
constexpr const char* kDeniedElsewhere = R"((() => {
  if (location.origin === %s || typeof Notification !== "function") return;
  Object.defineProperty(Notification, "permission", { get: () => "denied", configurable: true });
  Notification.requestPermission = (callback) => {
    if (typeof callback === "function") setTimeout(() => callback("denied"));
    return Promise.resolve("denied");
  };
})();)";

// The window's notifications shown on the service, by the service's id.
struct Shown {
  WebViewWindow* window = nullptr;
  WebKitNotification* notification = nullptr;  // owned reference
  std::string activation_token;
};

struct Service {
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  std::map<guint32, Shown> shown;
};

Service& TheService() {
  static Service service;
  return service;
}

std::string OriginOf(const url::Url& url) {
  std::string origin = std::string(url.scheme()) + "://" + std::string(url.host());
  if (!url.port_text().empty()) origin += ":" + std::string(url.port_text());
  return origin;
}

void Forget(guint32 id) {
  Service& service = TheService();
  auto found = service.shown.find(id);
  if (found == service.shown.end()) return;
  g_signal_handlers_disconnect_by_data(found->second.notification, GUINT_TO_POINTER(id));
  g_object_unref(found->second.notification);
  service.shown.erase(found);
}

void BringToFront(WebViewWindow& window, const std::string& token) {
  // The service's activation token lets the window take the focus where
  // the desktop guards against programs that take it on their own.
  if (!token.empty()) gtk_window_set_startup_id(window.window, token.c_str());
  gtk_window_deiconify(window.window);
  gtk_window_present_with_time(window.window, GDK_CURRENT_TIME);
}

void OnServiceSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                     GVariant* parameters, gpointer) {
  Service& service = TheService();
  guint32 id = 0;
  const char* text = nullptr;
  if (g_str_equal(signal, "ActivationToken") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(parameters, "(u&s)", &id, &text);
    if (auto found = service.shown.find(id); found != service.shown.end()) found->second.activation_token = text;
  } else if (g_str_equal(signal, "ActionInvoked") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(parameters, "(u&s)", &id, &text);
    auto found = service.shown.find(id);
    if (found == service.shown.end() || !g_str_equal(text, kDefaultAction)) return;
    WebKitNotification* notification = found->second.notification;
    BringToFront(*found->second.window, found->second.activation_token);
    webkit_notification_clicked(notification);
  } else if (g_str_equal(signal, "NotificationClosed") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &id, nullptr);
    auto found = service.shown.find(id);
    if (found == service.shown.end()) return;
    // Gone from the desktop: the page hears of it, and nothing is withdrawn.
    WebKitNotification* notification = g_object_ref(found->second.notification);
    Forget(id);
    webkit_notification_close(notification);
    g_object_unref(notification);
  }
}

// The page closed it, or replaced it by another of its tag.
void OnClosedByPage(WebKitNotification*, gpointer data) {
  const guint32 id = GPOINTER_TO_UINT(data);
  Service& service = TheService();
  if (service.bus != nullptr) {
    g_dbus_connection_call(service.bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  Forget(id);
}

struct Pending {
  App* app;
  WebViewWindow* window;
  std::string label;
  WebKitNotification* notification;  // owned reference
  bool closed = false;               // by the page before the service answered
};

void OnNotifyReply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  g_signal_handlers_disconnect_by_data(pending->notification, pending);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  guint32 id = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
  }
  WebViewWindow* window = FindWebViewWindow(*pending->app, pending->label) == pending->window
                              ? pending->window
                              : nullptr;
  if (id != 0 && (pending->closed || window == nullptr)) {
    g_dbus_connection_call(G_DBUS_CONNECTION(source), kService, kPath, kService, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  } else if (id != 0) {
    Forget(id);  // a replaced id the service gave out again
    TheService().shown[id] = Shown{window, g_object_ref(pending->notification), {}};
    g_signal_connect(pending->notification, "closed", G_CALLBACK(OnClosedByPage), GUINT_TO_POINTER(id));
  }
  g_object_unref(pending->notification);
  delete pending;
}

gboolean OnShowNotification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  WebViewWindow& window = *static_cast<WebViewWindow*>(data);
  Service& service = TheService();
  GDBusConnection* bus =
      window.app->application != nullptr ? g_application_get_dbus_connection(window.app->application) : nullptr;
  if (bus == nullptr) return TRUE;  // no session bus: no service to show it
  if (service.bus == nullptr) {
    service.bus = G_DBUS_CONNECTION(g_object_ref(bus));
    service.subscription = g_dbus_connection_signal_subscribe(
        bus, kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnServiceSignal, nullptr, nullptr);
  }
  const std::string app_id = window.app->context.config != nullptr ? std::string(window.app->context.config->app_id) : "";
  const char* name = g_get_application_name();
  const char* title = webkit_notification_get_title(notification);
  // Services that read markup in the body would take the page's text for it.
  gchar* body = g_markup_escape_text(webkit_notification_get_body(notification) ? webkit_notification_get_body(notification) : "", -1);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!app_id.empty()) g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id.c_str()));

  auto* pending = new Pending{window.app, &window, window.label, WEBKIT_NOTIFICATION(g_object_ref(notification))};
  g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification*, gpointer owner) {
                     static_cast<Pending*>(owner)->closed = true;
                   }),
                   pending);
  g_dbus_connection_call(bus, kService, kPath, kService, "Notify",
                         g_variant_new("(susssasa{sv}i)", name != nullptr ? name : "", 0u, app_id.c_str(),
                                       title != nullptr ? title : "", body, &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNotifyReply, pending);
  g_free(body);
  return TRUE;
}

gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  // The app's origin was granted them before it could ask: this is another.
  webkit_permission_request_deny(request);
  return TRUE;
}

void OnInitializePermissions(WebKitWebContext* context, gpointer data) {
  WebKitSecurityOrigin* origin = static_cast<WebKitSecurityOrigin*>(data);
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
}

}  // namespace

void ConnectNotifications(WebViewWindow& window, WebKitWebContext* context, const url::Url& start_url) {
  const std::string origin = OriginOf(start_url);
  WebKitSecurityOrigin* app_origin = webkit_security_origin_new_for_uri(std::string(start_url.href()).c_str());
  g_signal_connect_data(context, "initialize-notification-permissions", G_CALLBACK(OnInitializePermissions),
                        app_origin, [](gpointer data, GClosure*) { webkit_security_origin_unref(static_cast<WebKitSecurityOrigin*>(data)); },
                        G_CONNECT_DEFAULT);
  g_signal_connect(window.web_view, "permission-request", G_CALLBACK(OnPermissionRequest), &window);
  g_signal_connect(window.web_view, "show-notification", G_CALLBACK(OnShowNotification), &window);

  gchar* quoted = g_strdup_printf("\"%s\"", origin.c_str());  // an origin holds no quote or backslash
  gchar* source = g_strdup_printf(kDeniedElsewhere, quoted);
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(window.web_view), script);
  webkit_user_script_unref(script);
  g_free(source);
  g_free(quoted);
  // What the window still shows when it goes: withdrawn with it.
  window.on_destroy.push_back([&window] {
    Service& service = TheService();
    for (auto it = service.shown.begin(); it != service.shown.end();) {
      const guint32 id = it->first;
      ++it;
      if (service.shown[id].window != &window) continue;
      OnClosedByPage(nullptr, GUINT_TO_POINTER(id));
    }
  });
}

}  // namespace velmora::framework::gtk
