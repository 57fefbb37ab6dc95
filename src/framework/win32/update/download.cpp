#include "framework/win32/update/download.h"

#include <windows.h>
#include <winhttp.h>

#include <string_view>
#include <vector>

#include "framework/win32/system_library.h"

namespace velmora::framework::update {
namespace {

constexpr int kTimeoutMs = 30'000;

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Failure(std::string_view what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

struct WinHttpFunctions {
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpOpen);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpSetTimeouts);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpConnect);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpOpenRequest);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpSetOption);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpSendRequest);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpReceiveResponse);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpQueryHeaders);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpReadData);
  VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpCloseHandle);
  bool complete() const {
    return WinHttpOpen && WinHttpSetTimeouts && WinHttpConnect && WinHttpOpenRequest && WinHttpSetOption &&
           WinHttpSendRequest && WinHttpReceiveResponse && WinHttpQueryHeaders && WinHttpReadData &&
           WinHttpCloseHandle;
  }
};

struct Handle {
  const WinHttpFunctions& api;
  HINTERNET value = nullptr;
  ~Handle() {
    if (value != nullptr) api.WinHttpCloseHandle(value);
  }
};

bool SetDword(const WinHttpFunctions& api, HINTERNET handle, DWORD option, DWORD value) {
  return api.WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

// TLS 1.2 or later, whatever older versions the system still allows.
// Systems that predate TLS 1.3 refuse its flag, so they get TLS 1.2 alone.
bool RequireModernTls(const WinHttpFunctions& api, HINTERNET session) {
  return SetDword(api, session, WINHTTP_OPTION_SECURE_PROTOCOLS,
                  WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) ||
         SetDword(api, session, WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);
}

}  // namespace

std::optional<std::string> HttpsGet(const url::Url& address, std::uint64_t limit, const BodySink& sink) {
  if (address.scheme() != "https") return std::string("not an https address");
  static const WinHttpFunctions functions;
  if (!functions.complete()) return std::string("WinHTTP is missing");
  const WinHttpFunctions& api = functions;
  Handle session{api};
  // The system's proxy, automatic configuration included (Windows 8.1 and
  // later); before that, the proxy set for WinHTTP.
  session.value = api.WinHttpOpen(L"Velmora-Desktop-Update", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session.value == nullptr) {
    session.value = api.WinHttpOpen(L"Velmora-Desktop-Update", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session.value == nullptr) return Failure("WinHTTP could not start");
  // Each setting below guards the download: one that does not take ends it.
  if (!api.WinHttpSetTimeouts(session.value, kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs)) {
    return Failure("the time-outs could not be set");
  }
  if (!RequireModernTls(api, session.value)) return Failure("TLS 1.2 could not be required");

  std::wstring host = Widen(address.hostname());
  if (host.size() > 2 && host.front() == L'[' && host.back() == L']') host = host.substr(1, host.size() - 2);
  const INTERNET_PORT port = address.port().value_or(INTERNET_DEFAULT_HTTPS_PORT);
  Handle connection{api};
  connection.value = api.WinHttpConnect(session.value, host.c_str(), port, 0);
  if (connection.value == nullptr) return Failure("no connection");

  std::wstring target = Widen(address.pathname());
  target += Widen(address.search());
  Handle request{api};
  request.value = api.WinHttpOpenRequest(connection.value, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (request.value == nullptr) return Failure("no request");
  // A redirect could lead anywhere: the feed names the address itself.
  if (!SetDword(api, request.value, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER)) {
    return Failure("redirects could not be turned off");
  }
  // No cookies, no credentials of the user.
  if (!SetDword(api, request.value, WINHTTP_OPTION_DISABLE_FEATURE,
                WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION)) {
    return Failure("cookies and credentials could not be turned off");
  }

  if (!api.WinHttpSendRequest(request.value, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !api.WinHttpReceiveResponse(request.value, nullptr)) {
    return Failure("the request failed");
  }
  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!api.WinHttpQueryHeaders(request.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
    return Failure("no status");
  }
  if (status != 200) return "answered with status " + std::to_string(status);

  std::uint64_t received = 0;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    DWORD read = 0;
    if (!api.WinHttpReadData(request.value, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      return Failure("the transfer broke off");
    }
    if (read == 0) return std::nullopt;
    received += read;
    if (received > limit) return "larger than " + std::to_string(limit) + " bytes";
    if (!sink(buffer.data(), read)) return std::string("could not be stored");
  }
}

}  // namespace velmora::framework::update
