// The basic URL parser of the URL Standard (https://url.spec.whatwg.org/#concept-basic-url-parser),
// without encoding or state override.
//
// The URL record is never built as separate strings: every component is
// written straight into the serialization, in serialization order, and the
// parser keeps offsets to the component boundaries. Every later change the
// algorithm makes to a component (a shortened path, a dropped query, a
// replaced host) touches only the tail of that text, so it is a truncation
// followed by appends, and parsing stays linear in the input's length.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "url/ascii.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/url.h"
#include "url/utf8.h"

namespace velmora::url {

namespace {

constexpr int kEof = -1;

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

struct SchemeInfo {
  bool special = false;
  bool file = false;
  int default_port = -1;  // -1: none
};

// The special schemes and their default ports.
SchemeInfo LookUpScheme(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return {true, false, 80};
  if (scheme == "https" || scheme == "wss") return {true, false, 443};
  if (scheme == "ftp") return {true, false, 21};
  if (scheme == "file") return {true, true, -1};
  return {};
}

// A Windows drive letter is two code points, of which the first is an ASCII alpha and the second is either U+003A (:) or U+007C (|).
bool IsWindowsDriveLetter(std::string_view text) noexcept {
  return text.size() == 2 && IsAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// A normalized Windows drive letter is a Windows drive letter of which the second code point is U+003A (:).
bool IsNormalizedWindowsDriveLetter(std::string_view text) noexcept {
  return text.size() == 2 && IsAsciiAlpha(text[0]) && text[1] == ':';
}

// A string starts with a Windows drive letter if its length is greater than or equal to 2, its first two code points are a Windows drive letter, and its length is 2 or its third code point is U+002F (/), U+005C (\), U+003F (?), or U+0023 (#).
bool StartsWithWindowsDriveLetter(std::string_view text) noexcept {
  if (text.size() < 2 || !IsWindowsDriveLetter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != lower[i]) return false;
  }
  return true;
}

// A single-dot URL path segment is "." or an ASCII case-insensitive match for "%2e".
bool IsSingleDotSegment(std::string_view segment) noexcept {
  return segment == "." || EqualsIgnoringAsciiCase(segment, "%2e");
}

// A double-dot URL path segment is ".." or an ASCII case-insensitive match for ".%2e", "%2e.", or "%2e%2e".
bool IsDoubleDotSegment(std::string_view segment) noexcept {
  return segment == ".." || EqualsIgnoringAsciiCase(segment, ".%2e") ||
         EqualsIgnoringAsciiCase(segment, "%2e.") || EqualsIgnoringAsciiCase(segment, "%2e%2e");
}

// The first segment of a serialized, non-opaque path ("/C:/x" -> "C:").
std::string_view FirstSegment(std::string_view path) noexcept {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

// The input after the Standard's clean-up: ill-formed UTF-8 repaired,
// leading and trailing C0 control or space removed, tab and newline removed.
// Copies only when something has to be repaired or removed.
struct CleanInput {
  std::string repaired;
  std::string filtered;
  std::string_view text;
  std::size_t non_ascii_bytes = 0;  // at least the bytes that may become "%XX" in the output
};

// The input is read eight bytes at a time where a scan covers all of it:
// plain 64-bit arithmetic, the same on every target.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t LoadWord(const char* bytes) noexcept {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Non-zero exactly when some byte of word is less than limit (at most 0x80):
// a borrow only reaches bytes above the first one that is below limit.
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint64_t limit) noexcept {
  return (word - kEachByte * limit) & ~word & kHighBits;
}

bool ContainsTabOrNewline(std::string_view text) noexcept {
  return text.find('\t') != std::string_view::npos || text.find('\n') != std::string_view::npos ||
         text.find('\r') != std::string_view::npos;
}

void Clean(std::string_view input, CleanInput& clean) {
  // Whether anything needs a copy: a byte >= 0x80 (maybe ill-formed UTF-8)
  // or a tab or newline, found in one pass. Tab, LF and CR are below 0x0E;
  // only an input with some byte that low is searched for them exactly.
  std::size_t non_ascii_bytes = 0;
  std::uint64_t low_bytes = 0;
  const auto scan_word = [&](std::uint64_t word) {
    const std::uint64_t high = word & kHighBits;
    if (high != 0) non_ascii_bytes += static_cast<std::size_t>(std::popcount(high));
    low_bytes |= BytesBelow(word, 0x0E);
  };
  if (input.size() >= 8) {
    for (std::size_t i = 0; i + 8 < input.size(); i += 8) scan_word(LoadWord(input.data() + i));
    // The last eight bytes, overlapping the word before: a non-ASCII byte
    // counted twice only makes the reserved room larger.
    scan_word(LoadWord(input.data() + input.size() - 8));
  } else {
    for (char c : input) {
      const auto byte = static_cast<unsigned char>(c);
      non_ascii_bytes += byte >> 7;
      low_bytes |= byte < 0x0E ? 1 : 0;
    }
  }
  clean.non_ascii_bytes = non_ascii_bytes;
  const bool non_ascii = non_ascii_bytes != 0;
  const bool tab_or_newline = low_bytes != 0 && ContainsTabOrNewline(input);
  clean.text = input;
  // The input is a scalar value string: decode ill-formed UTF-8 with replacement first.
  if (non_ascii && WellFormedUtf8Prefix(input) != input.size()) {
    clean.repaired.reserve(input.size() + 8);
    AppendRepairedUtf8(input, clean.repaired);
    clean.text = clean.repaired;
  }
  // Remove any leading and trailing C0 control or space from input.
  std::string_view text = clean.text;
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  clean.text = text;
  // Remove all ASCII tab or newline from input.
  if (!tab_or_newline) return;
  clean.filtered.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') clean.filtered += c;
  }
  clean.text = clean.filtered;
}

// A set of bytes: those a run that the parser reads in bulk is made of, or
// those that end it.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeByteSet(std::string_view bytes) {
  ByteSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// The scheme state appends ASCII alphanumerics, "+", "-" and "." to its buffer.
constexpr ByteSet kSchemeCodePoints = [] {
  ByteSet set = MakeByteSet("+-.");
  for (std::size_t i = 0; i < set.size(); ++i) set[i] = set[i] || IsAsciiAlphanumeric(static_cast<char>(i));
  return set;
}();

// The authority state consumes everything up to one of "@/?#" (and "\\"
// when special); it also stops at ":", "[" and "]", which matter to the
// host state after it.
constexpr ByteSet kAuthorityStops = MakeByteSet("@/?#:[]");
constexpr ByteSet kSpecialAuthorityStops = MakeByteSet("@/?#\\:[]");
// The host state consumes everything up to one of these.
constexpr ByteSet kHostStops = MakeByteSet(":[]/?#");
constexpr ByteSet kSpecialHostStops = MakeByteSet(":[]/?#\\");

// How the states that append input in bulk (path, opaque path, query,
// fragment) treat each byte: copied as it is, percent-encoded, or ending
// the run so that the state machine sees it.
enum RunAction : std::uint8_t { kCopy = 0, kEncode = 1, kEndRun = 2 };
using RunTable = std::array<RunAction, 256>;

constexpr RunTable MakeRunTable(const EncodeSet& set, std::string_view ends) {
  RunTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = set[i] ? kEncode : kCopy;
  for (char c : ends) table[static_cast<unsigned char>(c)] = kEndRun;
  return table;
}

// The path state appends everything up to "/", "?", "#" (and "\" when
// special) to its buffer, encoded with the path percent-encode set.
constexpr RunTable kPathRun = MakeRunTable(kPathSet, "/?#");
constexpr RunTable kSpecialPathRun = MakeRunTable(kPathSet, "/?#\\");
// The opaque path state appends everything up to "?", "#" or a space,
// encoded with the C0 control percent-encode set.
constexpr RunTable kOpaquePathRun = MakeRunTable(kC0ControlSet, "?# ");
// The query state appends everything up to "#".
constexpr RunTable kQueryRun = MakeRunTable(kQuerySet, "#");
constexpr RunTable kSpecialQueryRun = MakeRunTable(kSpecialQuerySet, "#");
// The fragment state appends everything.
constexpr RunTable kFragmentRun = MakeRunTable(kFragmentSet, "");

// Every run table encodes or ends at the bytes below 0x21 and above 0x7E;
// of the printable ASCII bytes, it copies all but these few.
template <const RunTable& kTable>
constexpr std::size_t kPrintableStopCount = [] {
  std::size_t count = 0;
  for (std::size_t i = 0x21; i < 0x7F; ++i) count += kTable[i] != kCopy ? 1 : 0;
  return count;
}();

template <const RunTable& kTable>
constexpr std::array<char, kPrintableStopCount<kTable>> kPrintableStops = [] {
  std::array<char, kPrintableStopCount<kTable>> stops{};
  std::size_t count = 0;
  for (std::size_t i = 0x21; i < 0x7F; ++i) {
    if (kTable[i] != kCopy) stops[count++] = static_cast<char>(i);
  }
  return stops;
}();

constexpr bool CopiesOnlyPrintableAscii(const RunTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if ((i < 0x21 || i > 0x7E) && table[i] == kCopy) return false;
  }
  return true;
}
static_assert(CopiesOnlyPrintableAscii(kPathRun) && CopiesOnlyPrintableAscii(kSpecialPathRun) &&
              CopiesOnlyPrintableAscii(kOpaquePathRun) && CopiesOnlyPrintableAscii(kQueryRun) &&
              CopiesOnlyPrintableAscii(kSpecialQueryRun) && CopiesOnlyPrintableAscii(kFragmentRun));

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that kTable does not copy.
template <const RunTable& kTable, std::size_t... kIndex>
unsigned NotCopied(__m128i bytes, std::index_sequence<kIndex...>) noexcept {
  // Signed compare: below 0x21 or 0x80 and above.
  __m128i hits = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x21)),
                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kPrintableStops<kTable>[kIndex])))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first position at or after q whose byte kTable does not copy, or n:
// four bytes a step, then one. Where SSE2 is there, sixteen bytes a step
// first for the tables that stop at few printable bytes (query, fragment,
// opaque path: long runs); a path run is one segment, short, and its table
// stops at many.
template <const RunTable& kTable>
std::ptrdiff_t FirstNotCopied(const unsigned char* bytes, std::ptrdiff_t q, std::ptrdiff_t n) noexcept {
#if defined(__SSE2__)
  while (kPrintableStopCount<kTable> <= 5 && n - q >= 16) {
    const unsigned hits = NotCopied<kTable>(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q)),
        std::make_index_sequence<kPrintableStopCount<kTable>>());
    if (hits != 0) return q + std::countr_zero(hits);
    q += 16;
  }
#endif
  while (n - q >= 4 && (kTable[bytes[q]] | kTable[bytes[q + 1]] | kTable[bytes[q + 2]] |
                        kTable[bytes[q + 3]]) == kCopy) {
    q += 4;
  }
  while (q < n && kTable[bytes[q]] == kCopy) ++q;
  return q;
}

}  // namespace

// Runs the state machine and writes the URL's serialization as it goes.
struct UrlBuilder {
  std::string_view in;
  std::ptrdiff_t n = 0;
  const Url* base = nullptr;

  std::string out;
  std::size_t scheme_end = 0;
  std::size_t username_start = 0;
  std::size_t username_end = 0;
  std::size_t password_start = 0;
  std::size_t password_end = 0;
  std::size_t host_start = 0;
  std::size_t host_end = 0;
  std::size_t path_start = 0;
  std::size_t query_start = 0;
  std::size_t fragment_start = 0;
  std::optional<std::uint16_t> port;
  bool has_host = false;
  bool has_opaque_path = false;
  bool has_query = false;
  bool has_fragment = false;

  SchemeInfo scheme;
  bool path_started = false;
  std::size_t path_segments = 0;  // items in the path list (non-opaque paths)
  bool password_token_seen = false;

  int At(std::ptrdiff_t i) const noexcept {
    return i >= 0 && i < n ? static_cast<unsigned char>(in[static_cast<std::size_t>(i)]) : kEof;
  }
  std::string_view Input(std::ptrdiff_t begin, std::ptrdiff_t end) const noexcept {
    return in.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  // The first position at or after p whose byte is (stop true) or is not
  // (stop false) in set, or n.
  std::ptrdiff_t Skip(std::ptrdiff_t p, const ByteSet& set, bool stop = true) const noexcept {
    while (p < n && set[static_cast<unsigned char>(in[static_cast<std::size_t>(p)])] != stop) ++p;
    return p;
  }
  // Appends the input from p up to the first byte that ends the run (or the
  // end of input), percent-encoding the bytes the table marks; returns the
  // position where it stopped. Runs that need no encoding are copied whole.
  template <const RunTable& kTable>
  std::ptrdiff_t AppendRun(std::ptrdiff_t p) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    while (true) {
      const std::ptrdiff_t q = FirstNotCopied<kTable>(bytes, p, n);
      out.append(in.data() + p, static_cast<std::size_t>(q - p));
      if (q == n || kTable[bytes[q]] == kEndRun) return q;
      AppendPercentEncoded(out, bytes[q]);
      p = q + 1;
    }
  }
  // c is U+002F (/), or url is special and c is U+005C (\).
  bool IsPathSeparator(int c) const noexcept { return c == '/' || (scheme.special && c == '\\'); }
  // The end of the state that reads a host, port or userinfo: c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url is special and c is U+005C (\).
  bool EndsAuthority(int c) const noexcept {
    return c == kEof || c == '?' || c == '#' || IsPathSeparator(c);
  }

  // Sets url's scheme; the text is written by the caller or copied from base.
  void SetScheme(std::size_t end) {
    scheme_end = end;
    scheme = LookUpScheme(std::string_view(out).substr(0, end));
  }

  // Copies base's scheme when the input has none.
  void CopySchemeFromBase() {
    if (!out.empty()) return;  // already written from the input, equal to base's
    out.append(base->scheme());
    SetScheme(out.size());
    out += ':';
  }

  void StartPath() {
    if (path_started) return;
    path_started = true;
    path_start = out.size();
  }

  // Set url's username, password, host and port to base's.
  void CopyAuthorityFromBase() {
    const std::size_t authority_end =
        base->has_host() ? static_cast<std::size_t>(base->path().data() - base->href().data())
                         : base->scheme().size() + 1;
    out.append(base->href().substr(out.size(), authority_end - out.size()));
    has_host = base->has_host();
    if (!has_host) return;
    const char* origin = base->href().data();
    username_start = static_cast<std::size_t>(base->username().data() - origin);
    username_end = username_start + base->username().size();
    password_start = static_cast<std::size_t>(base->password().data() - origin);
    password_end = password_start + base->password().size();
    host_start = static_cast<std::size_t>(base->host().data() - origin);
    host_end = host_start + base->host().size();
    port = base->port();
  }

  // Set url's path to a clone of base's path.
  void CopyPathFromBase() {
    StartPath();
    const std::string_view path = base->path();
    out.append(path);
    path_segments = 0;
    for (char c : path) path_segments += c == '/' ? 1 : 0;
  }

  // Set url's query to base's query.
  void CopyQueryFromBase() {
    if (!base->has_query()) return;
    has_query = true;
    query_start = out.size();
    out += '?';
    out.append(base->query());
  }

  // Set url's query to null. The query is the tail of the text here.
  void DropQuery() {
    if (!has_query) return;
    out.resize(query_start);
    has_query = false;
  }

  // Set url's query to the empty string.
  void BeginQuery() {
    StartPath();
    DropQuery();
    has_query = true;
    query_start = out.size();
    out += '?';
  }

  // Set url's fragment to the empty string.
  void BeginFragment() {
    StartPath();
    has_fragment = true;
    fragment_start = out.size();
    out += '#';
  }

  // Set url's host to host; the host is the tail of the text here.
  bool SetHost(std::string_view buffer) {
    out.resize(host_start);
    if (!ParseHost(buffer, !scheme.special, out)) return false;
    has_host = true;
    host_end = out.size();
    return true;
  }

  // Shorten url's path (https://url.spec.whatwg.org/#shorten-a-urls-path).
  // The path is the tail of the text whenever this runs.
  void ShortenPath() {
    // Assert: url does not have an opaque path.
    // Let path be url's path.
    // If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive letter, then return.
    if (scheme.file && path_segments == 1 &&
        IsNormalizedWindowsDriveLetter(std::string_view(out).substr(path_start + 1))) {
      return;
    }
    // Remove path's last item, if any.
    if (path_segments == 0) return;
    out.resize(out.rfind('/'));
    --path_segments;
  }

  // The start of the authority: "//" and an empty userinfo.
  void BeginAuthority() {
    out += "//";
    username_start = username_end = password_start = password_end = out.size();
  }

  // Appends one byte of the userinfo buffer to url's username or password.
  void AppendUserinfo(char byte) {
    // If codePoint is U+003A (:) and passwordTokenSeen is false, then set passwordTokenSeen to true and continue.
    if (byte == ':' && !password_token_seen) {
      password_token_seen = true;
      out += ':';
      password_start = password_end = out.size();
      return;
    }
    // Let encodedCodePoints be the result of running UTF-8 percent-encode codePoint using the userinfo percent-encode set.
    AppendEncoded(out, static_cast<unsigned char>(byte), kUserinfoSet);
    // If passwordTokenSeen is true, then append encodedCodePoints to url's password.
    // Otherwise, append encodedCodePoints to url's username.
    (password_token_seen ? password_end : username_end) = out.size();
  }

  // Ends the userinfo: "@" after it when the URL includes credentials, and
  // no ":" when the password is empty.
  void EndUserinfo() {
    if (username_end == username_start && password_end == password_start) {
      out.resize(username_start);
      username_end = password_start = password_end = username_start;
    } else {
      if (password_end == password_start) {
        out.resize(username_end);
        password_start = password_end = username_end;
      }
      out += '@';
    }
    host_start = host_end = out.size();
  }

  std::optional<Url> Finish();
  std::optional<Url> Run();
};

std::optional<Url> UrlBuilder::Run() {
  // Let state be scheme start state.
  State state = State::kSchemeStart;
  // Let buffer be the empty string. The buffers of the userinfo, host, port
  // and file host states are ranges of the input that start at buffer_start.
  std::ptrdiff_t buffer_start = 0;
  // Let atSignSeen, insideBrackets, and passwordTokenSeen be false.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  // Whether the authority state's buffer holds ":", "[" or "]".
  bool host_markers_seen = false;
  // The path state's buffer is the segment being written at the tail of the text.
  bool segment_open = false;
  std::size_t segment_start = 0;

  // Let pointer be a pointer for input.
  // Keep running the following state machine by switching on state. If after a run pointer points to the EOF code point, go to the next step. Otherwise, increase pointer by 1 and continue with the state machine.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = At(p);
    switch (state) {
      case State::kSchemeStart:
        // If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
        if (c != kEof && IsAsciiAlpha(static_cast<char>(c))) {
          out += AsciiLower(static_cast<char>(c));
          state = State::kScheme;
          // Otherwise, if state override is not given, set state to no scheme state and decrease pointer by 1.
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        // If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased, to buffer.
        // (With every such code point that follows, in one step.)
        if (c != kEof && kSchemeCodePoints[static_cast<unsigned char>(c)]) {
          const std::ptrdiff_t end = Skip(p + 1, kSchemeCodePoints, false);
          const std::size_t start = out.size();
          out.append(Input(p, end));
          for (std::size_t i = start; i < out.size(); ++i) out[i] = AsciiLower(out[i]);
          p = end - 1;
          // Otherwise, if c is U+003A (:), then:
        } else if (c == ':') {
          // Set url's scheme to buffer. Set buffer to the empty string.
          SetScheme(out.size());
          out += ':';
          // If url's scheme is "file", then: set state to file state.
          if (scheme.file) {
            state = State::kFile;
            // Otherwise, if url is special, base is non-null, and base's scheme is url's scheme: set state to special relative or authority state.
          } else if (scheme.special && base != nullptr &&
                     base->scheme() == std::string_view(out).substr(0, scheme_end)) {
            state = State::kSpecialRelativeOrAuthority;
            // Otherwise, if url is special, set state to special authority slashes state.
          } else if (scheme.special) {
            state = State::kSpecialAuthoritySlashes;
            // Otherwise, if remaining starts with an U+002F (/), set state to path or authority state and increase pointer by 1.
          } else if (At(p + 1) == '/') {
            state = State::kPathOrAuthority;
            ++p;
            // Otherwise, set url's path to the empty string and set state to opaque path state.
          } else {
            StartPath();
            has_opaque_path = true;
            state = State::kOpaquePath;
          }
          // Otherwise, if state override is not given, set buffer to the empty string, state to no scheme state, and start over (from the first code point in input).
        } else {
          out.clear();
          state = State::kNoScheme;
          p = -1;
        }
        break;

      case State::kNoScheme:
        // If base is null, or base has an opaque path and c is not U+0023 (#), missing-scheme-non-relative-URL validation error, return failure.
        if (base == nullptr || (base->has_opaque_path() && c != '#')) return std::nullopt;
        // Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to base's scheme, url's path to base's path, url's query to base's query, url's fragment to the empty string, and set state to fragment state.
        if (base->has_opaque_path()) {
          CopySchemeFromBase();
          StartPath();
          has_opaque_path = true;
          out.append(base->path());
          CopyQueryFromBase();
          BeginFragment();
          state = State::kFragment;
          // Otherwise, if base's scheme is not "file", set state to relative state and decrease pointer by 1.
        } else if (base->scheme() != "file") {
          state = State::kRelative;
          --p;
          // Otherwise, set state to file state and decrease pointer by 1.
        } else {
          state = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        // If c is U+002F (/) and remaining starts with U+002F (/), then set state to special authority ignore slashes state and increase pointer by 1.
        if (c == '/' && At(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
          // Otherwise, special-scheme-missing-following-solidus validation error, set state to relative state and decrease pointer by 1.
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        // If c is U+002F (/), then set state to authority state.
        if (c == '/') {
          BeginAuthority();
          state = State::kAuthority;
          buffer_start = p + 1;
          // Otherwise, set state to path state, and decrease pointer by 1.
        } else {
          StartPath();
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        // Assert: base's scheme is not "file".
        // Set url's scheme to base's scheme.
        CopySchemeFromBase();
        // If c is U+002F (/), then set state to relative slash state.
        // Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus validation error, set state to relative slash state.
        if (IsPathSeparator(c)) {
          state = State::kRelativeSlash;
          break;
        }
        // Otherwise: set url's username, password, host, port to base's, url's path to a clone of base's path, and url's query to base's query.
        CopyAuthorityFromBase();
        CopyPathFromBase();
        CopyQueryFromBase();
        // If c is U+003F (?), then set url's query to the empty string, and state to query state.
        if (c == '?') {
          BeginQuery();
          state = State::kQuery;
          // Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
        } else if (c == '#') {
          BeginFragment();
          state = State::kFragment;
          // Otherwise, if c is not the EOF code point: set url's query to null, shorten url's path, set state to path state and decrease pointer by 1.
        } else if (c != kEof) {
          DropQuery();
          ShortenPath();
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelativeSlash:
        // If url is special and c is U+002F (/) or U+005C (\), then set state to special authority ignore slashes state.
        if (scheme.special && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          // Otherwise, if c is U+002F (/), then set state to authority state.
        } else if (c == '/') {
          BeginAuthority();
          state = State::kAuthority;
          buffer_start = p + 1;
          // Otherwise, set url's username, password, host and port to base's, state to path state, and then, decrease pointer by 1.
        } else {
          CopyAuthorityFromBase();
          StartPath();
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        // If c is U+002F (/) and remaining starts with U+002F (/), then set state to special authority ignore slashes state and increase pointer by 1.
        if (c == '/' && At(p + 1) == '/') {
          ++p;
          // Otherwise, special-scheme-missing-following-solidus validation error, set state to special authority ignore slashes state and decrease pointer by 1.
        } else {
          --p;
        }
        state = State::kSpecialAuthorityIgnoreSlashes;
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        // If c is neither U+002F (/) nor U+005C (\), then set state to authority state and decrease pointer by 1.
        // Otherwise, special-scheme-missing-following-solidus validation error.
        if (c != '/' && c != '\\') {
          BeginAuthority();
          state = State::kAuthority;
          --p;
          buffer_start = p + 1;
        }
        break;

      case State::kAuthority:
        // If c is U+0040 (@), then:
        if (c == '@') {
          // If atSignSeen is true, then prepend "%40" to buffer.
          if (at_sign_seen) {
            for (char byte : std::string_view("%40")) AppendUserinfo(byte);
          }
          // Set atSignSeen to true.
          at_sign_seen = true;
          // For each codePoint in buffer: append it, encoded, to url's username or password.
          for (char byte : Input(buffer_start, p)) AppendUserinfo(byte);
          // Set buffer to the empty string.
          buffer_start = p + 1;
          host_markers_seen = false;
          // Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url is special and c is U+005C (\), then:
        } else if (EndsAuthority(c)) {
          // If atSignSeen is true and buffer is the empty string, host-missing validation error, return failure.
          if (at_sign_seen && buffer_start == p) return std::nullopt;
          // Decrease pointer by buffer's code point length + 1, set buffer to the empty string, and set state to host state.
          // (Without ":", "[" or "]" in it, the host state only appends all of buffer to its own buffer again: go on from its end.)
          p = host_markers_seen ? buffer_start - 1 : p - 1;
          EndUserinfo();
          state = State::kHost;
          // Otherwise, append c to buffer (with every code point up to the next one that matters).
        } else {
          host_markers_seen = host_markers_seen || c == ':' || c == '[' || c == ']';
          p = Skip(p + 1, scheme.special ? kSpecialAuthorityStops : kAuthorityStops) - 1;
        }
        break;

      case State::kHost:
        // Otherwise, if c is U+003A (:) and insideBrackets is false, then:
        if (c == ':' && !inside_brackets) {
          // If buffer is the empty string, host-missing validation error, return failure.
          if (buffer_start == p) return std::nullopt;
          // Let host be the result of host parsing buffer with url is not special.
          // If host is failure, then return failure.
          // Set url's host to host, buffer to the empty string, and state to port state.
          if (!SetHost(Input(buffer_start, p))) return std::nullopt;
          state = State::kPort;
          buffer_start = p + 1;
          // Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url is special and c is U+005C (\), then decrease pointer by 1, and then:
        } else if (EndsAuthority(c)) {
          // If url is special and buffer is the empty string, host-missing validation error, return failure.
          if (scheme.special && buffer_start == p) return std::nullopt;
          // Let host be the result of host parsing buffer with url is not special.
          // If host is failure, then return failure.
          // Set url's host to host, buffer to the empty string, and state to path start state.
          if (!SetHost(Input(buffer_start, p))) return std::nullopt;
          state = State::kPathStart;
          --p;
          // Otherwise: if c is U+005B ([), then set insideBrackets to true; if c is U+005D (]), then set insideBrackets to false; append c to buffer.
        } else if (c == '[') {
          inside_brackets = true;
        } else if (c == ']') {
          inside_brackets = false;
        } else {
          p = Skip(p + 1, scheme.special ? kSpecialHostStops : kHostStops) - 1;
        }
        break;

      case State::kPort:
        // If c is an ASCII digit, append c to buffer.
        if (c != kEof && IsAsciiDigit(static_cast<char>(c))) break;
        // Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url is special and c is U+005C (\), then:
        if (EndsAuthority(c)) {
          // If buffer is not the empty string, then:
          if (buffer_start != p) {
            // Let port be the mathematical integer value that is represented by buffer in radix-10 using ASCII digits for digits with values 0 through 9.
            std::uint32_t value = 0;
            for (char digit : Input(buffer_start, p)) {
              value = value * 10 + static_cast<std::uint32_t>(digit - '0');
              // If port is greater than 2^16 − 1, port-out-of-range validation error, return failure.
              if (value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
            }
            // Set url's port to null, if port is url's scheme's default port; otherwise to port.
            if (static_cast<int>(value) != scheme.default_port) {
              port = static_cast<std::uint16_t>(value);
              out += ':';
              out += std::to_string(value);
            }
          }
          // Set state to path start state and decrease pointer by 1.
          state = State::kPathStart;
          --p;
          break;
        }
        // Otherwise, port-invalid validation error, return failure.
        return std::nullopt;

      case State::kFile:
        // Set url's scheme to "file".
        if (out.empty()) {
          out += "file";
          SetScheme(out.size());
          out += ':';
        }
        // Set url's host to the empty string.
        BeginAuthority();
        EndUserinfo();
        has_host = true;
        // If c is U+002F (/) or U+005C (\), then: set state to file slash state.
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
          // Otherwise, if base is non-null and base's scheme is "file":
        } else if (base != nullptr && base->scheme() == "file") {
          // Set url's host to base's host, url's path to a clone of base's path, and url's query to base's query.
          out.append(base->host());
          host_end = out.size();
          CopyPathFromBase();
          CopyQueryFromBase();
          // If c is U+003F (?), then set url's query to the empty string and state to query state.
          if (c == '?') {
            BeginQuery();
            state = State::kQuery;
            // Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
          } else if (c == '#') {
            BeginFragment();
            state = State::kFragment;
            // Otherwise, if c is not the EOF code point:
          } else if (c != kEof) {
            // Set url's query to null.
            DropQuery();
            // If the code point substring from pointer to the end of input does not start with a Windows drive letter, then shorten url's path.
            if (!StartsWithWindowsDriveLetter(Input(p, n))) {
              ShortenPath();
              // Otherwise: file-invalid-Windows-drive-letter validation error; set url's path to « ».
            } else {
              out.resize(path_start);
              path_segments = 0;
            }
            // Set state to path state and decrease pointer by 1.
            state = State::kPath;
            --p;
          }
          // Otherwise, set state to path state, and decrease pointer by 1.
        } else {
          StartPath();
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        // If c is U+002F (/) or U+005C (\), then: set state to file host state.
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
          buffer_start = p + 1;
          break;
        }
        // Otherwise: if base is non-null and base's scheme is "file", then:
        if (base != nullptr && base->scheme() == "file") {
          // Set url's host to base's host.
          out.append(base->host());
          host_end = out.size();
          StartPath();
          // If the code point substring from pointer to the end of input does not start with a Windows drive letter and base's path[0] is a normalized Windows drive letter, then append base's path[0] to url's path.
          const std::string_view first = FirstSegment(base->path());
          if (!StartsWithWindowsDriveLetter(Input(p, n)) && IsNormalizedWindowsDriveLetter(first)) {
            out += '/';
            out.append(first);
            path_segments = 1;
          }
        }
        // Set state to path state, and decrease pointer by 1.
        StartPath();
        state = State::kPath;
        --p;
        break;

      case State::kFileHost:
        // If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then decrease pointer by 1 and then:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const std::string_view buffer = Input(buffer_start, p);
          --p;
          // If state override is not given and buffer is a Windows drive letter, file-invalid-Windows-drive-letter-host validation error, set state to path state.
          // (buffer is not reset here and instead used in the path state.)
          if (IsWindowsDriveLetter(buffer)) {
            StartPath();
            segment_open = true;
            segment_start = out.size();
            out += '/';
            out.append(buffer);
            state = State::kPath;
            // Otherwise, if buffer is the empty string, then: set url's host to the empty string; set state to path start state.
          } else if (buffer.empty()) {
            state = State::kPathStart;
            // Otherwise: let host be the result of host parsing buffer with url is not special.
          } else {
            // If host is failure, then return failure.
            if (!SetHost(buffer)) return std::nullopt;
            // If host is "localhost", then set host to the empty string.
            if (std::string_view(out).substr(host_start) == "localhost") out.resize(host_start);
            // Set url's host to host.
            host_end = out.size();
            // Set buffer to the empty string and state to path start state.
            state = State::kPathStart;
          }
        }
        // Otherwise, append c to buffer.
        break;

      case State::kPathStart:
        StartPath();
        // If url is special, then: set state to path state; if c is neither U+002F (/) nor U+005C (\), then decrease pointer by 1.
        if (scheme.special) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
          // Otherwise, if state override is not given and c is U+003F (?), set url's query to the empty string and state to query state.
        } else if (c == '?') {
          BeginQuery();
          state = State::kQuery;
          // Otherwise, if state override is not given and c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
        } else if (c == '#') {
          BeginFragment();
          state = State::kFragment;
          // Otherwise, if c is not the EOF code point: set state to path state; if c is not U+002F (/), then decrease pointer by 1.
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath:
        StartPath();
        if (!segment_open) {
          segment_open = true;
          segment_start = out.size();
          out += '/';
        }
        // If one of the following is true: c is the EOF code point or U+002F (/); url is special and c is U+005C (\); state override is not given and c is U+003F (?) or U+0023 (#); then:
        if (c == kEof || IsPathSeparator(c) || c == '?' || c == '#') {
          const std::string_view buffer = std::string_view(out).substr(segment_start + 1);
          segment_open = false;
          // If buffer is a double-dot URL path segment, then:
          if (IsDoubleDotSegment(buffer)) {
            out.resize(segment_start);
            // Shorten url's path.
            ShortenPath();
            // If neither c is U+002F (/), nor url is special and c is U+005C (\), append the empty string to url's path.
            if (!IsPathSeparator(c)) {
              out += '/';
              ++path_segments;
            }
            // Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F (/), nor url is special and c is U+005C (\), append the empty string to url's path.
          } else if (IsSingleDotSegment(buffer)) {
            out.resize(segment_start);
            if (!IsPathSeparator(c)) {
              out += '/';
              ++path_segments;
            }
            // Otherwise, if buffer is not a single-dot URL path segment, then:
          } else {
            // If url's scheme is "file", url's path is empty, and buffer is a Windows drive letter, then replace the second code point in buffer with U+003A (:).
            if (scheme.file && path_segments == 0 && IsWindowsDriveLetter(buffer)) {
              out[segment_start + 2] = ':';
            }
            // Append buffer to url's path.
            ++path_segments;
          }
          // Set buffer to the empty string.
          // If c is U+003F (?), then set url's query to the empty string and state to query state.
          if (c == '?') {
            BeginQuery();
            state = State::kQuery;
          }
          // If c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
          if (c == '#') {
            BeginFragment();
            state = State::kFragment;
          }
          // Otherwise: UTF-8 percent-encode c using the path percent-encode set and append the result to buffer.
        } else {
          p = (scheme.special ? AppendRun<kSpecialPathRun>(p) : AppendRun<kPathRun>(p)) - 1;
        }
        break;

      case State::kOpaquePath:
        // If c is U+003F (?), then set url's query to the empty string and state to query state.
        if (c == '?') {
          BeginQuery();
          state = State::kQuery;
          // Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
        } else if (c == '#') {
          BeginFragment();
          state = State::kFragment;
          // Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#), then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
        } else if (c == ' ') {
          const int next = At(p + 1);
          out += (next == '?' || next == '#') ? "%20" : " ";
          // Otherwise, if c is not the EOF code point: UTF-8 percent-encode c using the C0 control percent-encode set and append the result to url's path.
        } else if (c != kEof) {
          p = AppendRun<kOpaquePathRun>(p) - 1;
        }
        break;

      case State::kQuery:
        // If c is U+0023 (#) or the EOF code point: the buffer, percent-encoded with the special-query percent-encode set if url is special or the query percent-encode set otherwise, is appended to url's query (done byte by byte below, which is the same for UTF-8).
        // If c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
        if (c == '#') {
          BeginFragment();
          state = State::kFragment;
          // Otherwise, if c is not the EOF code point: append c to buffer.
        } else if (c != kEof) {
          p = (scheme.special ? AppendRun<kSpecialQueryRun>(p) : AppendRun<kQueryRun>(p)) - 1;
        }
        break;

      case State::kFragment:
        // If c is not the EOF code point: UTF-8 percent-encode c using the fragment percent-encode set and append the result to url's fragment.
        if (c != kEof) {
          p = AppendRun<kFragmentRun>(p) - 1;
        }
        break;
    }
    if (p >= n) break;
  }
  // Return url.
  return Finish();
}

std::optional<Url> UrlBuilder::Finish() {
  StartPath();
  if (!has_host) {
    username_start = username_end = password_start = password_end = host_start = host_end =
        scheme_end + 1;
  }
  // The URL serializer: if url's host is null, url does not have an opaque
  // path, url's path's size is greater than 1, and url's path[0] is the
  // empty string, then append U+002F (/) followed by U+002E (.) to output.
  if (!has_host && !has_opaque_path && out.compare(path_start, 2, "//") == 0) {
    out.insert(path_start, "/.");
    path_start += 2;
    query_start += 2;
    fragment_start += 2;
  }
  if (out.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  Url url;
  url.scheme_end_ = static_cast<std::uint32_t>(scheme_end);
  url.username_start_ = static_cast<std::uint32_t>(username_start);
  url.username_end_ = static_cast<std::uint32_t>(username_end);
  url.password_start_ = static_cast<std::uint32_t>(password_start);
  url.password_end_ = static_cast<std::uint32_t>(password_end);
  url.host_start_ = static_cast<std::uint32_t>(host_start);
  url.host_end_ = static_cast<std::uint32_t>(host_end);
  url.path_start_ = static_cast<std::uint32_t>(path_start);
  url.query_start_ = static_cast<std::uint32_t>(query_start);
  url.fragment_start_ = static_cast<std::uint32_t>(fragment_start);
  url.port_ = port;
  url.has_host_ = has_host;
  url.has_opaque_path_ = has_opaque_path;
  url.has_query_ = has_query;
  url.has_fragment_ = has_fragment;
  url.buffer_ = std::move(out);
  return url;
}

std::optional<Url> Parse(std::string_view input, const Url* base) {
  CleanInput clean;
  Clean(input, clean);
  UrlBuilder builder;
  builder.in = clean.text;
  builder.n = static_cast<std::ptrdiff_t>(clean.text.size());
  builder.base = base;
  // One buffer for the result in the common case: room for the input, each
  // non-ASCII byte percent-encoded, the base's text and a few added bytes.
  builder.out.reserve(clean.text.size() + 2 * clean.non_ascii_bytes +
                      (base != nullptr ? base->href().size() : 0) + 8);
  return builder.Run();
}

}  // namespace velmora::url
