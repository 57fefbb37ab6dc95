// The content filter that holds back from the main frame every document the
// shell's link classes keep out of the window and that would leave the
// engine: anything but https and the local origin, and the sign-in hosts. WebKit applies it before the request leaves, to the top
// frame only ("load-context": ["top-frame"]), and fails such a load with its
// content-blocker policy error; frames load what they like.
//
// WebKit compiles the rules into a store on disk and maps the result. The
// store lives in a private temporary directory that is removed once the
// filter is loaded: the mapped rules stay valid, also for a new web process.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "shell/link_class.h"
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kFilterIdentifier = "main-frame";

std::string TopFrameDocumentRule(std::string_view url_filter, std::string_view action) {
  std::string rule = R"({"trigger":{"url-filter":")";
  rule += url_filter;
  rule += R"(","load-context":["top-frame"],"resource-type":["document"]},"action":{"type":")";
  rule += action;
  rule += R"("}})";
  return rule;
}

// The URL filter is a regular expression without alternation, so each host
// gets a rule of its own. Dots are escaped once for the expression and once
// for JSON; an optional user-info part may come before the host.
std::string SignInHostFilter(std::string_view host) {
  std::string filter = "^https://([^/@]*@)?";
  for (char c : host) {
    if (c == '.') {
      filter += R"(\\.)";
    } else {
      filter += c;
    }
  }
  filter += "[:/]";
  return filter;
}

// Keep in step with MainFrameFilterHoldsBack.
std::string Rules() {
  std::string rules = "[";
  rules += TopFrameDocumentRule(".*", "block");
  rules += ',';
  rules += TopFrameDocumentRule("^https://", "ignore-previous-rules");
  // The local origin never reaches the network: its main-frame documents are
  // left to the callback at their response.
  rules += ',';
  rules += TopFrameDocumentRule(std::string("^") + kLocalScheme + ":", "ignore-previous-rules");
  for (std::string_view host : {GoogleAccountsHost, GoogleConsentHost}) {
    rules += ',';
    rules += TopFrameDocumentRule(SignInHostFilter(host), "block");
  }
  rules += ']';
  return rules;
}

struct Compilation {
  WebKitWebView* web_view;  // held until the compilation ends
  std::filesystem::path directory;
  std::function<void(Status)> done;
};

void OnSaved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Compilation> compilation(static_cast<Compilation*>(data));
  auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(store, result, &error);
  std::error_code ignored;
  std::filesystem::remove_all(compilation->directory, ignored);
  Status status;
  if (filter != nullptr) {
    webkit_user_content_manager_add_filter(
        webkit_web_view_get_user_content_manager(compilation->web_view), filter);
    webkit_user_content_filter_unref(filter);
  } else {
    status = Error{error != nullptr ? error->message : "unknown error"};
    g_clear_error(&error);
  }
  compilation->done(std::move(status));
  g_object_unref(compilation->web_view);
}

}  // namespace

bool MainFrameFilterHoldsBack(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme == kLocalScheme) return false;
  if (scheme != "https") return true;
  return url.host() == GoogleAccountsHost || url.host() == GoogleConsentHost;
}

void AddMainFrameFilter(WebKitWebView* web_view, std::function<void(Status)> done) {
  GError* error = nullptr;
  gchar* directory = g_dir_make_tmp("velmora-filter-XXXXXX", &error);
  if (directory == nullptr) {
    Status status = Error{error->message};
    g_clear_error(&error);
    done(std::move(status));
    return;
  }
  auto* compilation = new Compilation{WEBKIT_WEB_VIEW(g_object_ref(web_view)), directory, std::move(done)};
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(directory);
  g_free(directory);
  const std::string rules = Rules();
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(store, kFilterIdentifier, source, nullptr, OnSaved, compilation);
  g_bytes_unref(source);
  g_object_unref(store);  // the pending operation holds its own reference
}

}  // namespace velmora::framework::gtk
