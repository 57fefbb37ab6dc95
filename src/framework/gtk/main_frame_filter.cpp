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
// store is a folder in the application's cache, where the compiled filter
// stays for the next start under an identifier made from the rules' text and
// the engine's version: a start loads it and compiles only when it is
// missing, stale or damaged. WebKit checks a stored filter's format version
// and size but not its bytes, and runs them in every web process; so a digest
// of the stored file, written once WebKit has stored it, must match before
// it is loaded. Without a usable cache folder the filter is compiled into a
// private temporary folder, removed once the filter is loaded: the mapped
// rules stay valid, also for a new web process.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kIdentifierPrefix = "main-frame-";
// Where WebKit's store keeps the compiled filter of an identifier made of
// letters, digits and hyphens (its own file name encoding leaves those be).
constexpr const char* kStoredFilePrefix = "ContentRuleList-";
constexpr const char* kDigestSuffix = ".sha256";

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

std::string Sha256(std::string_view bytes) {
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                              bytes.size());
  std::string hex(digest);
  g_free(digest);
  return hex;
}

// Names the compiled form of these rules in this engine: a new rule set or a
// new WebKit stores a filter of its own rather than load an older one.
std::string FilterIdentifier(const std::string& rules) {
  const std::string engine = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                             std::to_string(webkit_get_minor_version()) + "." +
                             std::to_string(webkit_get_micro_version());
  return kIdentifierPrefix + Sha256(rules + "\n" + engine).substr(0, 32);
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string bytes(contents, length);
  g_free(contents);
  return bytes;
}

// One filter on its way into a web view: from the cache's store, else
// compiled into it, else compiled into a private temporary folder.
struct Pending {
  WebKitWebView* web_view;  // held until the filter is in place or has failed
  std::string rules;
  std::string identifier;
  std::optional<std::filesystem::path> store_folder;  // the cache's, when usable
  std::filesystem::path temporary_folder;              // removed when done
  std::function<void(Status, WebKitUserContentFilter*)> done;

  std::filesystem::path StoredFile() const { return *store_folder / (kStoredFilePrefix + identifier); }
  std::filesystem::path DigestFile() const { return *store_folder / (identifier + kDigestSuffix); }
};

void Finish(std::unique_ptr<Pending> pending, WebKitUserContentFilter* filter, GError* error) {
  if (!pending->temporary_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(pending->temporary_folder, ignored);
  }
  Status status;
  if (filter != nullptr) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(pending->web_view), filter);
  } else {
    status = Error{error != nullptr ? error->message : "unknown error"};
  }
  pending->done(std::move(status), filter);
  if (filter != nullptr) webkit_user_content_filter_unref(filter);
  g_object_unref(pending->web_view);
}

void Compile(std::unique_ptr<Pending> pending, const std::filesystem::path& folder, GAsyncReadyCallback saved) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  GBytes* source = g_bytes_new(pending->rules.data(), pending->rules.size());
  const std::string identifier = pending->identifier;
  webkit_user_content_filter_store_save(store, identifier.c_str(), source, nullptr, saved, pending.release());
  g_bytes_unref(source);
  g_object_unref(store);  // the pending operation holds its own reference
}

void OnSavedInTemporaryFolder(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  Finish(std::move(pending), filter, error);
  g_clear_error(&error);
}

void CompileInTemporaryFolder(std::unique_ptr<Pending> pending) {
  GError* error = nullptr;
  gchar* folder = g_dir_make_tmp("velmora-filter-XXXXXX", &error);
  if (folder == nullptr) {
    Finish(std::move(pending), nullptr, error);
    g_clear_error(&error);
    return;
  }
  pending->temporary_folder = folder;
  g_free(folder);
  const std::filesystem::path where = pending->temporary_folder;
  Compile(std::move(pending), where, OnSavedInTemporaryFolder);
}

void OnSavedInStore(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
  if (filter == nullptr) {
    CompileInTemporaryFolder(std::move(pending));
    return;
  }
  const std::filesystem::path stored_file = pending->StoredFile();
  const std::filesystem::path digest_file = pending->DigestFile();
  Finish(std::move(pending), filter, nullptr);
  // The digest vouches for the stored file at the next start; without it
  // (a file that cannot be read or a digest that cannot be written) that
  // start compiles again.
  if (std::optional<std::string> stored = ReadFile(stored_file)) {
    const std::string digest = Sha256(*stored);
    g_file_set_contents(digest_file.c_str(), digest.data(), static_cast<gssize>(digest.size()), nullptr);
  }
}

// Empties the store before a compilation: stale filters of other rules or
// engines, and whatever damaged entry stands in the new one's way.
void ClearStore(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    entries.push_back(entry->path());
  }
  for (const auto& entry : entries) std::filesystem::remove_all(entry, error);
}

void CompileInStore(std::unique_ptr<Pending> pending) {
  ClearStore(*pending->store_folder);
  const std::filesystem::path where = *pending->store_folder;
  Compile(std::move(pending), where, OnSavedInStore);
}

void OnLoaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
  if (filter == nullptr) {
    CompileInStore(std::move(pending));
    return;
  }
  Finish(std::move(pending), filter, nullptr);
}

// Whether the store holds this identifier's filter as it was stored.
bool StoredIntact(const Pending& pending) {
  std::optional<std::string> digest = ReadFile(pending.DigestFile());
  if (!digest) return false;
  std::optional<std::string> stored = ReadFile(pending.StoredFile());
  return stored && Sha256(*stored) == *digest;
}

bool IsUsableFolder(const std::filesystem::path& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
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

void AddMainFrameFilter(WebViewWindow& window, std::function<void(Status, WebKitUserContentFilter*)> done) {
  std::string rules = ContentRulesJson(MainFrameRules(window.routing));
  std::string identifier = FilterIdentifier(rules);
  auto pending = std::unique_ptr<Pending>(new Pending{WEBKIT_WEB_VIEW(g_object_ref(window.web_view)),
                                                      std::move(rules), std::move(identifier), std::nullopt, {},
                                                      std::move(done)});
  std::optional<std::filesystem::path> store_folder = FilterStoreFolder(*window.app);
  if (store_folder && IsUsableFolder(*store_folder)) pending->store_folder = std::move(store_folder);
  if (!pending->store_folder) {
    CompileInTemporaryFolder(std::move(pending));
  } else if (!StoredIntact(*pending)) {
    CompileInStore(std::move(pending));
  } else {
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(pending->store_folder->c_str());
    const std::string loaded = pending->identifier;
    webkit_user_content_filter_store_load(store, loaded.c_str(), nullptr, OnLoaded, pending.release());
    g_object_unref(store);
  }
}

}  // namespace velmora::framework::gtk
