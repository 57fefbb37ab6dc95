#include "framework/win32/update/feed_signature.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/win32/system_library.h"
#include "framework/win32/update/base64.h"
#include "framework/win32/update/signed_feed.h"

namespace velmora::framework::update {
namespace {

constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000);  // STATUS_INVALID_SIGNATURE

struct CngFunctions {
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptOpenAlgorithmProvider);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptCloseAlgorithmProvider);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptHash);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptImportKeyPair);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptDestroyKey);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptVerifySignature);
  bool complete() const {
    return BCryptOpenAlgorithmProvider && BCryptCloseAlgorithmProvider && BCryptHash && BCryptImportKeyPair &&
           BCryptDestroyKey && BCryptVerifySignature;
  }
};

// The functions, or null when the system lacks one.
const CngFunctions* Api() {
  static const CngFunctions functions;
  return functions.complete() ? &functions : nullptr;
}

// An algorithm provider, closed when it goes.
class Provider {
 public:
  Provider(const CngFunctions& api, const wchar_t* algorithm) : api_(api) {
    status_ = api_.BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0);
    if (status_ < 0) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_ != nullptr) api_.BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE handle() const { return handle_; }
  NTSTATUS status() const { return status_; }

 private:
  const CngFunctions& api_;
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  NTSTATUS status_ = 0;
};

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string StatusText(NTSTATUS status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

std::optional<std::array<std::uint8_t, 32>> Sha256(const CngFunctions& api, const std::uint8_t* data,
                                                   std::size_t size) {
  const Provider sha256(api, BCRYPT_SHA256_ALGORITHM);
  if (sha256.handle() == nullptr) return std::nullopt;
  std::array<std::uint8_t, 32> digest{};
  if (api.BCryptHash(sha256.handle(), nullptr, 0, const_cast<PUCHAR>(data), static_cast<ULONG>(size), digest.data(),
                     static_cast<ULONG>(digest.size())) < 0) {
    return std::nullopt;
  }
  return digest;
}

// 0x04 || X || Y
using Point = std::array<std::uint8_t, 65>;

std::optional<Point> DecodePoint(std::string_view key) {
  const std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(key);
  if (!bytes || bytes->size() != Point().size() || (*bytes)[0] != 0x04) return std::nullopt;
  Point point;
  std::memcpy(point.data(), bytes->data(), point.size());
  return point;
}

std::optional<std::string> KeyId(const CngFunctions& api, const Point& point) {
  const std::optional<std::array<std::uint8_t, 32>> digest = Sha256(api, point.data(), point.size());
  if (!digest) return std::nullopt;
  return Hex(digest->data(), 8);
}

// Why the signature over `content` does not verify with `point`, or nullopt.
std::optional<std::string> CheckSignature(const CngFunctions& api, const Point& point, const std::string& id,
                                          const SignedFeed& feed) {
  const std::optional<std::array<std::uint8_t, 32>> digest = Sha256(api, feed.content.data(), feed.content.size());
  if (!digest) return std::string("the feed could not be hashed");
  const Provider ecdsa(api, BCRYPT_ECDSA_P256_ALGORITHM);
  if (ecdsa.handle() == nullptr) return "ECDSA P-256 is not available (" + StatusText(ecdsa.status()) + ")";
  // BCRYPT_ECCKEY_BLOB followed by X and Y.
  std::array<std::uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, point.data() + 1, 64);
  BCRYPT_KEY_HANDLE key = nullptr;
  const NTSTATUS imported = api.BCryptImportKeyPair(ecdsa.handle(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &key,
                                                    blob.data(), static_cast<ULONG>(blob.size()), 0);
  if (imported < 0) return "the update key " + id + " could not be imported (" + StatusText(imported) + ")";
  std::array<std::uint8_t, 32> hash = *digest;
  std::array<std::uint8_t, 64> signature = feed.signature;
  const NTSTATUS verified = api.BCryptVerifySignature(key, nullptr, hash.data(), static_cast<ULONG>(hash.size()),
                                                      signature.data(), static_cast<ULONG>(signature.size()), 0);
  api.BCryptDestroyKey(key);
  if (verified == 0) return std::nullopt;
  if (verified == kInvalidSignature) return "the feed's signature does not verify with key " + id;
  return "the feed's signature could not be checked (" + StatusText(verified) + ")";
}

}  // namespace

std::optional<std::string> UpdateKeyId(std::string_view key) {
  const CngFunctions* api = Api();
  const std::optional<Point> point = DecodePoint(key);
  if (api == nullptr || !point) return std::nullopt;
  return KeyId(*api, *point);
}

std::variant<Feed, std::string> VerifySignedFeed(std::string_view text, std::span<const std::string_view> keys,
                                                 std::chrono::sys_seconds now,
                                                 std::optional<std::chrono::sys_seconds> last_issued) {
  if (keys.empty()) return std::string("this build carries no update keys");
  const CngFunctions* api = Api();
  if (api == nullptr) return std::string("bcrypt.dll lacks a function the signature check needs");
  std::variant<SignedFeed, std::string> parsed = ParseSignedFeed(text);
  if (auto* reason = std::get_if<std::string>(&parsed)) return std::move(*reason);
  const SignedFeed& feed = std::get<SignedFeed>(parsed);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<Point> point = DecodePoint(keys[i]);
    if (!point) return "the program's update key " + std::to_string(i + 1) + " is not base64 of a P-256 point";
    const std::optional<std::string> id = KeyId(*api, *point);
    if (!id) return std::string("the update key's id could not be computed");
    if (*id != feed.key_id) continue;
    if (std::optional<std::string> refused = CheckSignature(*api, *point, *id, feed)) return std::move(*refused);
    return ReadSignedContent(
        std::string_view(reinterpret_cast<const char*>(feed.content.data()), feed.content.size()), now, last_issued);
  }
  return "the feed is signed by key " + feed.key_id + ", which this program does not carry";
}

std::variant<Feed, std::string> VerifySignedFeed(std::string_view text, std::span<const std::string_view> keys) {
  return VerifySignedFeed(text, keys, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace velmora::framework::update
