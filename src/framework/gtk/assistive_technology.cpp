// Whether assistive technology is running, as the desktop's accessibility
// bus tells it (AT-SPI): org.a11y.Status on org.a11y.Bus, whose
// ScreenReaderEnabled a screen reader sets while it runs and IsEnabled the
// desktop's accessibility switch (or another assistive tool) turns on. Read
// once the session bus answers and followed as they change: the bus's
// PropertiesChanged, and its owner coming or going, are taken by the proxy.
// The bus is never started for this: where it does not run, nothing does
// that would need it.
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

GDBusProxy* status = nullptr;  // the process's one proxy, once it exists
bool watching = false;

bool Enabled(const char* property) {
  if (status == nullptr) return false;
  GVariant* value = g_dbus_proxy_get_cached_property(status, property);
  if (value == nullptr) return false;
  const bool enabled = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  return enabled;
}

}  // namespace

void WatchAssistiveTechnology() {
  if (std::exchange(watching, true)) return;
  g_dbus_proxy_new_for_bus(
      G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, "org.a11y.Bus", "/org/a11y/bus",
      "org.a11y.Status", nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        // Without a session bus, no assistive technology is known to run.
        status = g_dbus_proxy_new_for_bus_finish(result, nullptr);
      },
      nullptr);
}

bool AssistiveTechnologyRunning() { return Enabled("ScreenReaderEnabled") || Enabled("IsEnabled"); }

}  // namespace velmora::framework::gtk
