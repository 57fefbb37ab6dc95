// The content filter that holds back from the main frame every document the
// routing policy keeps out of the window and that would leave the engine:
// anything but the window's schemes and the local origin, and the hosts
// handed over. WebKit applies it before the request leaves, to the top frame
// only ("load-context": ["top-frame"]), and fails such a load with its
// content-blocker policy error; frames load what they like.
//
// WebKit matches each URL filter against the address it loads, as
// serialized, case-insensitively, in the manner of a regular-expression
// search; the subset has no alternation and no counted repetition, so each
// host and scheme gets a rule of its own.
//
// WebKit compiles the rules into a store on disk and maps the result. The
// store lives in a private temporary directory that is removed once the
// filter is loaded: the mapped rules stay valid, also for a new web process.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kFilterIdentifier = "main-frame";

std::string Escaped(std::string_view text) {
  constexpr std::string_view kSpecial = R"(\^$.|?*+()[]{})";
  std::string escaped;
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A host of a window scheme, with the one trailing dot that names the same
// DNS host, after an optional user-info part. The serializer percent-encodes
// "@" and "/" inside user info, and the host of such a hierarchical address
// is always followed by its port or its path: so the user info of
// "https://accounts.example:pw@app.example/" is never taken for the host.
std::string HostFilter(std::string_view scheme, std::string_view host) {
  return "^" + Escaped(scheme) + "://([^/@]*@)?" + Escaped(host) + "\\.?(:[0-9]+)?/";
}

std::string SchemeFilter(std::string_view scheme) { return "^" + Escaped(scheme) + ":"; }

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += '"';
}

struct Compilation {
  WebKitWebView* web_view;  // held until the compilation ends
  std::filesystem::path directory;
  std::function<void(Status, WebKitUserContentFilter*)> done;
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
  } else {
    status = Error{error != nullptr ? error->message : "unknown error"};
    g_clear_error(&error);
  }
  compilation->done(std::move(status), filter);
  if (filter != nullptr) webkit_user_content_filter_unref(filter);
  g_object_unref(compilation->web_view);
}

}  // namespace

std::vector<ContentRule> MainFrameRules(const RoutingPolicy& policy) {
  std::vector<ContentRule> rules{{".*", true}};
  for (const std::string& scheme : policy.window_schemes) rules.push_back({SchemeFilter(scheme), false});
  // The local origin never reaches the network: its main-frame documents are
  // left to the callback at their response.
  rules.push_back({SchemeFilter(kLocalScheme), false});
  for (const std::string& scheme : policy.window_schemes) {
    for (const std::string& host : policy.hand_over_hosts) rules.push_back({HostFilter(scheme, host), true});
  }
  for (const std::string& scheme : policy.hand_over_schemes) rules.push_back({SchemeFilter(scheme), true});
  return rules;
}

std::string ContentRulesJson(const std::vector<ContentRule>& rules) {
  std::string json = "[";
  for (const ContentRule& rule : rules) {
    if (json.size() > 1) json += ',';
    json += R"({"trigger":{"url-filter":)";
    AppendJsonString(json, rule.url_filter);
    json += R"(,"load-context":["top-frame"],"resource-type":["document"]},"action":{"type":")";
    json += rule.block ? "block" : "ignore-previous-rules";
    json += R"("}})";
  }
  json += ']';
  return json;
}

bool MainFrameFilterHoldsBack(const RoutingPolicy& policy, const url::Url& url) {
  return url.scheme() != kLocalScheme && !ShowsInWindow(policy, url);
}

void AddMainFrameFilter(WebKitWebView* web_view, const RoutingPolicy& policy,
                        std::function<void(Status, WebKitUserContentFilter*)> done) {
  GError* error = nullptr;
  gchar* directory = g_dir_make_tmp("velmora-filter-XXXXXX", &error);
  if (directory == nullptr) {
    Status status = Error{error->message};
    g_clear_error(&error);
    done(std::move(status), nullptr);
    return;
  }
  auto* compilation = new Compilation{WEBKIT_WEB_VIEW(g_object_ref(web_view)), directory, std::move(done)};
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(directory);
  g_free(directory);
  const std::string rules = ContentRulesJson(MainFrameRules(policy));
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(store, kFilterIdentifier, source, nullptr, OnSaved, compilation);
  g_bytes_unref(source);
  g_object_unref(store);  // the pending operation holds its own reference
}

}  // namespace velmora::framework::gtk
