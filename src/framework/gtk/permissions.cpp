// The microphone, the camera and the user's place, for the app's own origin
// only: a bar at the page's foot asks the user in the shell's words, says
// that the answer is kept, and the answer is remembered per origin and kind
// in the profile (the file "permissions": a line "<origin> <kind>
// allow|deny" each), so that it is asked once; closing the bar answers no
// for now only. Any other origin (a page the window went on to) is denied
// without a word, as is a share of the screen. A request while a question
// is open joins it when it asks for the same kinds, and waits its turn
// otherwise. The question takes the keys (its text first, then its buttons
// with Tab), so that it is read and answered from the keyboard.
#include <deque>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr int kAllow = 1;
constexpr int kDeny = 2;
constexpr gsize kMaxFile = 64 * 1024;

// One question, and the requests that its answer settles (owned references).
struct Question {
  std::vector<std::string> kinds;
  std::string text;
  std::vector<WebKitPermissionRequest*> requests;
};

struct Permissions {
  WebViewWindow* window = nullptr;
  std::string app_origin;
  std::filesystem::path file;
  std::map<std::pair<std::string, std::string>, bool> answers;  // (origin, kind): allowed
  GtkWidget* bar = nullptr;
  GtkLabel* label = nullptr;
  std::deque<Question> questions;  // the first is the one the bar asks
};

std::string OriginOf(const url::Url& url) {
  std::string origin = std::string(url.scheme()) + "://" + std::string(url.host());
  if (!url.port_text().empty()) origin += ":" + std::string(url.port_text());
  return origin;
}

void Load(Permissions& permissions) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(permissions.file.c_str(), &contents, &length, nullptr)) return;
  if (length <= kMaxFile) {
    std::istringstream lines(std::string(contents, length));
    lines.imbue(std::locale::classic());
    std::string origin, kind, answer;
    while (lines >> origin >> kind >> answer) {
      if (answer == "allow" || answer == "deny") permissions.answers[{origin, kind}] = answer == "allow";
    }
  }
  g_free(contents);
}

void Save(const Permissions& permissions) {
  std::string text;
  for (const auto& [key, allowed] : permissions.answers) {
    text += key.first + " " + key.second + (allowed ? " allow\n" : " deny\n");
  }
  // Written beside the old file and renamed over it; a profile that cannot
  // be written keeps the answers for this run only.
  g_file_set_contents_full(permissions.file.c_str(), text.data(), static_cast<gssize>(text.size()),
                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

void Settle(Question& question, bool allowed) {
  for (WebKitPermissionRequest* request : question.requests) {
    if (allowed) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    g_object_unref(request);
  }
  question.requests.clear();
}

// What the user answered before for all the kinds: allowed when every one
// was, denied when one was; nothing while one is not answered yet.
std::optional<bool> Known(const Permissions& permissions, const std::vector<std::string>& kinds) {
  bool all_allowed = true;
  for (const std::string& kind : kinds) {
    auto known = permissions.answers.find({permissions.app_origin, kind});
    if (known == permissions.answers.end()) {
      all_allowed = false;
    } else if (!known->second) {
      return false;
    }
  }
  if (all_allowed) return true;
  return std::nullopt;
}

// The bar asks the first question; the keys go to its text, which a screen
// reader then reads, and Tab goes on to its buttons. A key pressed on the
// text answers nothing.
void Ask(Permissions& permissions) {
  const Question& question = permissions.questions.front();
  gtk_label_set_text(permissions.label, question.text.c_str());
  atk_object_set_description(gtk_widget_get_accessible(permissions.bar), question.text.c_str());
  gtk_widget_show(permissions.bar);
  gtk_widget_grab_focus(GTK_WIDGET(permissions.label));
  gtk_label_select_region(permissions.label, 0, 0);  // the focus selects it all: it reads as text
}

// The questions after the one answered: settled by that answer, or asked.
void AskNext(Permissions& permissions) {
  while (!permissions.questions.empty()) {
    const std::optional<bool> known = Known(permissions, permissions.questions.front().kinds);
    if (!known) {
      Ask(permissions);
      return;
    }
    Settle(permissions.questions.front(), *known);
    permissions.questions.pop_front();
  }
  gtk_widget_hide(permissions.bar);
  gtk_widget_grab_focus(GTK_WIDGET(permissions.window->web_view));
}

// `Remember`: the user answered, and is not asked again. Questions that go
// with their window are answered no, and its widgets are left alone.
enum class Then { Remember, AskAgain, WindowGone };
void Answer(Permissions& permissions, bool allowed, Then then) {
  if (then == Then::WindowGone) {
    for (Question& question : permissions.questions) Settle(question, false);
    permissions.questions.clear();
    return;
  }
  if (permissions.questions.empty()) return;
  Question question = std::move(permissions.questions.front());
  permissions.questions.pop_front();
  if (then == Then::Remember) {
    for (const std::string& kind : question.kinds) permissions.answers[{permissions.app_origin, kind}] = allowed;
    Save(permissions);
  }
  Settle(question, allowed);
  AskNext(permissions);
}

void OnResponse(GtkInfoBar*, gint response, gpointer data) {
  // Closed without an answer: not now, and asked again next time.
  Answer(*static_cast<Permissions*>(data), response == kAllow,
         response == kAllow || response == kDeny ? Then::Remember : Then::AskAgain);
}

// What the request asks for, and the question for it; nothing for what
// is not asked here.
std::optional<std::pair<std::vector<std::string>, std::string>> WhatIsAsked(const WindowTexts& texts,
                                                                            WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return std::pair{std::vector<std::string>{"location"}, texts.permission_location};
  }
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return std::nullopt;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return std::nullopt;
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  if (audio && video) {
    return std::pair{std::vector<std::string>{"camera", "microphone"}, texts.permission_camera_microphone};
  }
  if (video) return std::pair{std::vector<std::string>{"camera"}, texts.permission_camera};
  if (audio) return std::pair{std::vector<std::string>{"microphone"}, texts.permission_microphone};
  return std::nullopt;
}

gboolean OnPermissionRequest(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer data) {
  Permissions& permissions = *static_cast<Permissions*>(data);
  auto question = WhatIsAsked(permissions.window->texts, request);
  if (!question) return FALSE;  // the engine's answer: denied, or another handler's
  const std::optional<url::Url> page = ParseAbsolute(webkit_web_view_get_uri(web_view));
  if (!page || OriginOf(*page) != permissions.app_origin) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  auto& [kinds, text] = *question;
  if (const std::optional<bool> known = Known(permissions, kinds)) {
    if (*known) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }
  auto* owned = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
  for (Question& open : permissions.questions) {
    if (open.kinds == kinds) {
      open.requests.push_back(owned);  // the same question: one answer for both
      return TRUE;
    }
  }
  const WindowTexts& texts = permissions.window->texts;
  permissions.questions.push_back(
      Question{kinds, FillText(text, "{origin}", permissions.app_origin) + " " + texts.permission_kept, {owned}});
  if (permissions.questions.size() == 1) Ask(permissions);
  return TRUE;
}

}  // namespace

void ConnectPermissions(WebViewWindow& window, GtkOverlay* overlay, const std::filesystem::path& profile_directory,
                        const url::Url& start_url) {
  auto* permissions = new Permissions;
  permissions->window = &window;
  permissions->app_origin = OriginOf(start_url);
  permissions->file = profile_directory / "permissions";
  Load(*permissions);

  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
  // A question that waits for the user: an alert, which screen readers
  // speak as it shows, apart from the notice bar's notifications.
  atk_object_set_role(gtk_widget_get_accessible(bar), ATK_ROLE_ALERT);
  SetAccessibleName(bar, window.texts.notice_name);
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);  // it can take the keys
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
  SetAccessibleName(gtk_info_bar_add_button(GTK_INFO_BAR(bar), window.texts.permission_allow.c_str(), kAllow),
                    window.texts.permission_allow);
  SetAccessibleName(gtk_info_bar_add_button(GTK_INFO_BAR(bar), window.texts.permission_deny.c_str(), kDeny),
                    window.texts.permission_deny);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  if (GtkWidget* close = FindUnnamedButton(bar)) {
    SetAccessibleName(close, window.texts.notice_close);
    gtk_widget_set_tooltip_text(close, window.texts.notice_close.c_str());
  }
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), permissions);
  AddFootBar(window.texts, overlay, bar);
  permissions->bar = bar;
  permissions->label = GTK_LABEL(label);

  g_signal_connect(window.web_view, "permission-request", G_CALLBACK(OnPermissionRequest), permissions);
  // Questions still open when the window goes are answered no.
  window.on_destroy.push_back([permissions] {
    Answer(*permissions, false, Then::WindowGone);
    delete permissions;
  });
}

}  // namespace velmora::framework::gtk
