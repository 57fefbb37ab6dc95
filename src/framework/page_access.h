// The access table for page requests and the check the framework applies.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct PageAccessGrantEntry {
  std::vector<std::string> window_labels;   // label patterns
  std::vector<std::string> webview_labels;  // label patterns
  bool local_origin = false;
  std::vector<std::string> remote_urls;
};

struct PageAccessTable {
  std::map<std::string, std::vector<PageAccessGrantEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<PageAccessGrantEntry>, std::less<>> denied;
  std::map<std::string, std::vector<std::string>, std::less<>> operation_scopes;
  std::map<std::string, std::vector<std::string>, std::less<>> global_scopes;
  bool covers_shell_operations = false;
};

struct PageRequest {
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view origin;     // e.g. "https://app.example" or the local origin
  std::string_view operation;  // e.g. "app|version"
};

enum class PageAccessVerdict {
  Granted,
  Refused,   // a known framework operation that the table does not grant
  NotFound,  // an operation that neither the framework nor the shell provides
};

// The framework's operations a page could ask for (names "group|command").
bool IsFrameworkOperation(std::string_view operation);

PageAccessVerdict CheckPageRequest(const PageAccessTable& table, const PageRequest& request);

}  // namespace velmora
