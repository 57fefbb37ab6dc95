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

// A numeric header's value, or nothing when it is absent or malformed.
std::optional<std::wstring> Header(const WinHttpFunctions& api, HINTERNET request, DWORD query) {
  wchar_t value[128];
  DWORD size = sizeof value;
  if (!api.WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return std::wstring(value, size / sizeof(wchar_t));
}

std::optional<std::uint64_t> Number(std::wstring_view text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const wchar_t digit : text) value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
  return value;
}

std::optional<std::uint64_t> ContentLength(const WinHttpFunctions& api, HINTERNET request) {
  const std::optional<std::wstring> text = Header(api, request, WINHTTP_QUERY_CONTENT_LENGTH);
  return text ? Number(*text) : std::nullopt;
}

// The first byte of a 206's "Content-Range: bytes <first>-<last>/<size>".
std::optional<std::uint64_t> ContentRangeStart(const WinHttpFunctions& api, HINTERNET request) {
  const std::optional<std::wstring> text = Header(api, request, WINHTTP_QUERY_CONTENT_RANGE);
  constexpr std::wstring_view kUnit = L"bytes ";
  if (!text || !text->starts_with(kUnit)) return std::nullopt;
  const std::wstring_view rest = std::wstring_view(*text).substr(kUnit.size());
  return Number(rest.substr(0, rest.find(L'-')));
}

}  // namespace

std::optional<std::string> HttpsGet(const url::Url& address, std::uint64_t limit, const BodySink& sink,
                                    std::uint64_t from, const BodyStart& start) {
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

  const std::wstring range = from > 0 ? L"Range: bytes=" + std::to_wstring(from) + L"-" : std::wstring();
  if (!api.WinHttpSendRequest(request.value, range.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : range.c_str(),
                              static_cast<DWORD>(range.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !api.WinHttpReceiveResponse(request.value, nullptr)) {
    return Failure("the request failed");
  }
  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!api.WinHttpQueryHeaders(request.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
    return Failure("no status");
  }
  // A 206 counts only as the rest from exactly the byte asked for.
  const bool resumed = from > 0 && status == 206 && ContentRangeStart(api, request.value) == from;
  if (status != 200 && !resumed) return "answered with status " + std::to_string(status);
  if (start && !start(resumed)) return std::string("could not be stored");
  // A connection closed early may look like the body's end: the length the
  // server announced tells them apart.
  const std::optional<std::uint64_t> length = ContentLength(api, request.value);

  std::uint64_t received = resumed ? from : 0;
  const std::uint64_t expected = length ? received + *length : 0;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    DWORD read = 0;
    if (!api.WinHttpReadData(request.value, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      return Failure("the transfer broke off");
    }
    if (read == 0) {
      if (length && received != expected) {
        return "the transfer broke off after " + std::to_string(received) + " of " + std::to_string(expected) +
               " bytes";
      }
      return std::nullopt;
    }
    received += read;
    if (received > limit) return "larger than " + std::to_string(limit) + " bytes";
    if (!sink(buffer.data(), read)) return std::string("could not be stored");
  }
}

}  // namespace velmora::framework::update
