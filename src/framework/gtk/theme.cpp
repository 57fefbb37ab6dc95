// GTK's dark variant (its widgets, and the title bar that the window
// manager draws from the window's theme variant) when the desktop says the
// user prefers dark, changing with it:
//   - the settings portal's org.freedesktop.appearance color-scheme
//     (1 dark, 2 light, 0 no preference), read and followed on the session
//     bus without waiting for it: the window opens meanwhile;
//   - where no portal answers, GNOME's org.gnome.desktop.interface
//     color-scheme ('prefer-dark'), where that schema is installed.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";
// Long enough for the portal to be started on the bus's demand.
constexpr int kPortalTimeoutMs = 25'000;

void PreferDark(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean now = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
  if ((now != FALSE) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// The portal's value, however many variants it comes wrapped in (Read
// wraps it twice, ReadOne and SettingChanged once).
std::optional<bool> PortalSaysDark(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<bool> dark;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) dark = g_variant_get_uint32(inner) == 1;
  g_variant_unref(inner);
  return dark;
}

void OnGnomeSetting(GSettings* settings, const char*, gpointer) {
  gchar* scheme = g_settings_get_string(settings, kColorScheme);
  PreferDark(g_strcmp0(scheme, "prefer-dark") == 0);
  g_free(scheme);
}

// GNOME's own setting, followed for as long as the program runs.
void FollowGnomeSetting() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, kGnomeInterface, TRUE) : nullptr;
  if (schema == nullptr) return;
  if (g_settings_schema_has_key(schema, kColorScheme)) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);  // kept until the end
    g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(OnGnomeSetting), nullptr);
    OnGnomeSetting(settings, kColorScheme, nullptr);
  }
  g_settings_schema_unref(schema);
}

void OnSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                      gpointer) {
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_strcmp0(name_space, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
    if (std::optional<bool> dark = PortalSaysDark(value)) PreferDark(*dark);
  }
  g_variant_unref(value);
}

void ReadPortal(GDBusConnection* bus, const char* method);

void OnPortalRead(GObject* source, GAsyncResult* result, gpointer data) {
  const bool read_one = data != nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    GVariant* value = g_variant_get_child_value(reply, 0);
    if (std::optional<bool> dark = PortalSaysDark(value)) PreferDark(*dark);
    g_variant_unref(value);
    g_variant_unref(reply);
    return;
  }
  // Portals before ReadOne have Read only.
  const bool older_portal = read_one && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
  g_error_free(error);
  if (older_portal) {
    ReadPortal(G_DBUS_CONNECTION(source), "Read");
  } else {
    FollowGnomeSetting();  // no portal, or none that knows the setting
  }
}

void ReadPortal(GDBusConnection* bus, const char* method) {
  const bool read_one = g_strcmp0(method, "ReadOne") == 0;
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsInterface, method,
                         g_variant_new("(ss)", kAppearance, kColorScheme), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kPortalTimeoutMs, nullptr, OnPortalRead, read_one ? bus : nullptr);
}

}  // namespace

void FollowDesktopColorScheme(App& app) {
  GDBusConnection* bus = app.application != nullptr ? g_application_get_dbus_connection(app.application) : nullptr;
  if (bus == nullptr) {
    FollowGnomeSetting();
    return;
  }
  // Subscribed before the first read, so that no change falls between them.
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
                                     G_DBUS_SIGNAL_FLAGS_NONE, OnSettingChanged, nullptr, nullptr);
  ReadPortal(bus, "ReadOne");
}

}  // namespace velmora::framework::gtk
