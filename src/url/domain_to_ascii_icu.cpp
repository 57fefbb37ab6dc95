// UTS #46 ToASCII through ICU's UTS46 API (unicode/uidna.h).
#include <climits>
#include <cstdint>

#include <unicode/uidna.h>

#include "url/domain_to_ascii.h"

namespace velmora::url {

namespace {

// ICU always checks what the URL Standard turns off; these error bits are
// the checks of CheckHyphens and VerifyDnsLength, both false here.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

const UIDNA* Processor() {
  // Nontransitional processing with the Bidi and ContextJ rules; STD3 rules
  // stay off. Opened once and kept for the life of the process.
  static const UIDNA* const processor = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return processor;
}

}  // namespace

// ICU's Punycode refuses labels of more than 1000 code points, so such a
// non-ASCII label fails here where the Standard would encode it. That also
// bounds Punycode's quadratic cost per label, keeping parsing linear.
bool UnicodeToAscii(std::string_view domain, std::string& out) {
  const UIDNA* processor = Processor();
  if (processor == nullptr || domain.size() > INT32_MAX / 4) return false;
  const std::size_t start = out.size();
  // ToASCII output is ASCII; a few bytes per input byte always suffice, the
  // retry below covers the rest.
  std::size_t capacity = domain.size() * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + capacity);
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length = uidna_nameToASCII_UTF8(
        processor, domain.data(), static_cast<std::int32_t>(domain.size()), out.data() + start,
        static_cast<std::int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(start + static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

}  // namespace velmora::url
