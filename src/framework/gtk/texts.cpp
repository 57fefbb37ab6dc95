// Filling the shell's texts (framework.h's WindowTexts) for the window.
#include "state.h"

namespace velmora::framework::gtk {

std::string FillText(std::string text, std::string_view placeholder, std::string_view value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

std::string WriteNumber(const WindowTexts& texts, std::uint64_t number) {
  const std::string ascii = std::to_string(number);
  // The texts' ten digits, each a whole UTF-8 character of one length.
  const std::size_t width = texts.digits.size() / 10;
  if (width == 0 || texts.digits.size() % 10 != 0) return ascii;
  std::string written;
  for (char digit : ascii) written += texts.digits.substr(static_cast<std::size_t>(digit - '0') * width, width);
  return written;
}

bool ReadsRightToLeft(const WindowTexts& texts) { return texts.direction == "rtl"; }

void ApplyTextDirection(const WindowTexts& texts, GtkWidget* widget) {
  // A direction is not inherited: every part of the widget gets it.
  gtk_widget_set_direction(widget, ReadsRightToLeft(texts) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          ApplyTextDirection(*static_cast<const WindowTexts*>(data), child);
        },
        const_cast<WindowTexts*>(&texts));
  }
}

void SetAccessibleName(GtkWidget* widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

void AddHiddenBar(const WindowTexts& texts, GtkOverlay* overlay, GtkWidget* bar) {
  ApplyTextDirection(texts, bar);
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_overlay_add_overlay(overlay, bar);
}

}  // namespace velmora::framework::gtk
