// Byte text primitives. Every scan walks character by character: a byte
// 0x80..0xFF and the byte after it form one character, so nothing ever matches
// at a second byte.
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vellumara {

namespace {

using Size = std::size_t;

bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Length in bytes of the character that starts at index i. A lead byte with
// nothing after it is the incomplete final character: its length is 1, and
// CharIsIncomplete tells the walks to stop there.
Size CharLength(std::string_view text, Size i) {
  return (IsLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

bool CharIsIncomplete(std::string_view text, Size i) {
  return IsLeadByte(text[i]) && i + 1 == text.size();
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

// Compares sub with the bytes of text at index i; the caller makes sure they fit.
bool MatchesAt(std::string_view text, Size i, std::string_view sub, bool ignoreCase) {
  if (!ignoreCase) return std::memcmp(text.data() + i, sub.data(), sub.size()) == 0;
  for (Size k = 0; k < sub.size(); ++k) {
    const unsigned char a = static_cast<unsigned char>(text[i + k]);
    const unsigned char b = static_cast<unsigned char>(sub[k]);
    if (a != b && FoldAscii(a) != FoldAscii(b)) return false;
  }
  return true;
}

constexpr Size kNone = static_cast<Size>(-1);

// LastSingleByte: the index of the last byte below 0x80 in [from, to), or
// kNone. A run of double-byte characters can be long (a paragraph of Chinese
// text), so it looks at sixteen, then eight bytes at a time; a machine of
// neither byte order takes them one by one.
Size LastSingleByte(std::string_view text, Size from, Size to) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const char* data = text.data();
  Size end = to;
  if constexpr (std::endian::native == std::endian::little ||
                std::endian::native == std::endian::big) {
    while (end - from >= 16) {
      // two words at once: most often both hold lead-range bytes only
      std::uint64_t low, high;
      std::memcpy(&low, data + end - 16, 8);
      std::memcpy(&high, data + end - 8, 8);
      if (((low & high) & kHighBits) != kHighBits) break;
      end -= 16;
    }
    while (end - from >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + end - 8, 8);
      const std::uint64_t single = ~word & kHighBits;  // the top bit of each byte below 0x80
      if (single != 0) {
        // the byte at the highest address among them
        const int byte = std::endian::native == std::endian::little
                             ? (63 - std::countl_zero(single)) / 8
                             : 7 - std::countr_zero(single) / 8;
        return end - 8 + static_cast<Size>(byte);
      }
      end -= 8;
    }
  }
  while (end > from) {
    --end;
    if (!IsLeadByte(data[end])) return end;
  }
  return kNone;
}

// IsCharStart: whether index j is a character start of a walk that has reached
// the character start `from` (from <= j < length). A byte below 0x80 always
// ends a character, be it a single byte or a second byte, so the byte after
// the last one before j is a character start; from there on every byte is a
// lead byte taking the next one with it, and j is a character start when the
// run before it has even length.
bool IsCharStart(std::string_view text, Size from, Size j) {
  if (j == from) return true;
  if (!IsLeadByte(text[j - 1])) return true;
  const Size single = LastSingleByte(text, from, j - 1);
  const Size runStart = single == kNone ? from : single + 1;
  return (j - runStart) % 2 == 0;
}

// Occurrences: the occurrences of sub in text at character starts, left to
// right. Candidates for the first byte are found with memchr (both letter
// cases when case is ignored); each one is then checked to be a character
// start without walking the bytes before it one by one.
class Occurrences {
 public:
  // Occurrences that end within the first `window` bytes of text; sub is not
  // empty and no longer than window.
  Occurrences(std::string_view text, std::string_view sub, bool ignoreCase, Size window)
      : text_(text), sub_(sub), ignoreCase_(ignoreCase), end_(window - sub.size() + 1) {
    const unsigned char first = static_cast<unsigned char>(sub[0]);
    first_ = first;
    other_ = first;
    if (ignoreCase && FoldAscii(first) >= 'a' && FoldAscii(first) <= 'z') {
      first_ = FoldAscii(first);
      other_ = static_cast<unsigned char>(first_ - 0x20);
    }
  }

  // Next: the index of the first occurrence at or after `from`, a character
  // start, or kNone. From is never less than it was at the call before. After
  // kNone, reached() is a character start the walk got to, at or before every
  // byte not yet looked at.
  Size Next(Size from) {
    while (from < end_) {
      const Size j = Candidate(from);
      if (j == kNone) break;
      if (!IsCharStart(text_, from, j)) {
        from = j + 1;  // j is the second byte of the character before it
        continue;
      }
      if (MatchesAt(text_, j, sub_, ignoreCase_)) {
        reached_ = j;
        return j;
      }
      from = j + CharLength(text_, j);
    }
    reached_ = from;
    return kNone;
  }

  Size reached() const { return reached_; }

 private:
  // Candidate: the first index in [from, end_) holding the first byte of sub
  // in either case, or kNone.
  Size Candidate(Size from) {
    const Size a = Find(first_, from, nextFirst_);
    if (other_ == first_) return a;
    const Size b = Find(other_, from, nextOther_);
    return a < b ? a : b;
  }

  // The next index of byte c at or after from; `cached` keeps the last answer,
  // still good while it does not lie before from.
  Size Find(unsigned char c, Size from, Size& cached) const {
    if (cached != kUnknown && (cached == kNone || cached >= from)) return cached;
    const void* hit = std::memchr(text_.data() + from, c, end_ - from);
    cached = hit ? static_cast<Size>(static_cast<const char*>(hit) - text_.data()) : kNone;
    return cached;
  }

  static constexpr Size kUnknown = kNone - 1;

  std::string_view text_;
  std::string_view sub_;
  bool ignoreCase_;
  Size end_;  // candidates lie before this index
  unsigned char first_;
  unsigned char other_;
  Size nextFirst_ = kUnknown;
  Size nextOther_ = kUnknown;
  Size reached_ = 0;
};

bool IsIdeographicSpace(std::string_view text, Size i) {
  return static_cast<unsigned char>(text[i]) == 0xA1 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

// Length of the space at index i (1 or 2), or 0 when no space starts there.
Size SpaceLength(std::string_view text, Size i) {
  if (text[i] == ' ') return 1;
  if (IsIdeographicSpace(text, i)) return 2;
  return 0;
}

// Index (0-based) where a scan beginning at the optional 1-based start begins.
Size StartIndex(std::optional<int> start) {
  if (!start || *start <= 1) return 0;
  return static_cast<Size>(*start) - 1;
}

}  // namespace

// --- TextList ------------------------------------------------------------------

const Text& TextList::Item(int i) const {
  const int count = Count();
  if (i < 1) {
    std::fprintf(stderr, "fatal: TextList index %d is below 1 (the list has %d elements)\n", i,
                 count);
    std::fflush(stderr);
    std::abort();
  }
  if (i > count) {
    std::fprintf(stderr, "fatal: TextList index %d is above the count %d\n", i, count);
    std::fflush(stderr);
    std::abort();
  }
  return items_[static_cast<Size>(i) - 1];
}

// --- Text inspection and slicing -------------------------------------------

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

Text TextLeft(std::string_view text, int n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<Size>(n)));
}

Text TextRight(std::string_view text, int n) {
  if (n <= 0) return {};
  const Size k = static_cast<Size>(n);
  if (k >= text.size()) return Text(text);
  return Text(text.substr(text.size() - k));
}

Text TextMid(std::string_view text, int start, int n) {
  if (start < 1 || n <= 0 || static_cast<Size>(start) > text.size()) return {};
  return Text(text.substr(static_cast<Size>(start) - 1, static_cast<Size>(n)));
}

int FindText(std::string_view text, std::string_view sub, std::optional<int> start,
             bool ignoreCase) {
  const Size length = text.size();
  const Size begin = StartIndex(start);
  if (begin >= length) return -1;
  if (sub.empty()) return 1;
  if (sub.size() > length) return -1;
  Occurrences occurrences(text, sub, ignoreCase, length);
  const Size found = occurrences.Next(begin);
  return found == kNone ? -1 : static_cast<int>(found + 1);
}

int FindTextReverse(std::string_view text, std::string_view sub, std::optional<int> start,
                    bool ignoreCase) {
  const Size length = text.size();
  Size window = length;
  if (start) {
    if (*start <= 1) {
      window = 0;
    } else if (static_cast<Size>(*start) - 1 <= length) {
      window = static_cast<Size>(*start) - 1;
    }
  }
  if (sub.empty()) return window > 0 ? 1 : -1;
  if (sub.size() > window) return -1;
  // Every occurrence from the left, overlapping ones included; the last counts.
  Occurrences occurrences(text, sub, ignoreCase, window);
  int found = -1;
  for (Size i = occurrences.Next(0); i != kNone; i = occurrences.Next(i + CharLength(text, i))) {
    found = static_cast<int>(i + 1);
  }
  return found;
}

int CompareText(std::string_view a, std::string_view b) {
  const int r = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// --- Text building and transformation --------------------------------------

Text ConcatText(std::initializer_list<std::string_view> parts) {
  Size total = 0;
  for (std::string_view part : parts) total += part.size();
  Text result;
  result.reserve(total);
  for (std::string_view part : parts) result.append(part);
  return result;
}

Text ReplaceSubtext(std::string_view text, std::string_view find,
                    std::optional<std::string_view> replacement, std::optional<int> start,
                    std::optional<int> count, bool caseSensitive) {
  const Size length = text.size();
  const Size m = find.size();
  const Size begin = StartIndex(start);
  if (length == 0 || m == 0 || begin >= length || (count && *count == 0)) return Text(text);
  const std::string_view with = replacement.value_or(std::string_view());
  // A negative count means no limit; `left` counts down the replacements allowed.
  const bool limited = count && *count > 0;
  int left = limited ? *count : 0;

  Text out;
  out.reserve(length);
  if (m > length) {
    out.append(text);
    return out;
  }
  Occurrences occurrences(text, find, !caseSensitive, length);
  // Unmatched characters are copied in runs: [run, ...) is still to be copied.
  Size run = 0;
  for (Size i = occurrences.Next(begin); i != kNone; i = occurrences.Next(run)) {
    out.append(text.substr(run, i - run));
    out.append(with);
    run = i + m;
    if (limited && --left == 0) {
      out.append(text.substr(run));
      return out;
    }
  }
  // The walk ends at an incomplete final character only when find is one byte
  // long (otherwise too few bytes remain there); it did not match, so it goes.
  const Size lastIndex = length - 1;
  const Size reached = occurrences.reached();
  if (m == 1 && IsLeadByte(text[lastIndex]) && reached <= lastIndex &&
      IsCharStart(text, reached, lastIndex)) {
    out.append(text.substr(run, lastIndex - run));
    return out;
  }
  out.append(text.substr(run));
  return out;
}

TextList SplitText(std::string_view text, std::string_view delimiter) {
  TextList list;
  if (text.empty()) return list;
  if (delimiter.empty() || delimiter.size() > text.size()) {
    list.Append(text);
    return list;
  }
  Occurrences occurrences(text, delimiter, false, text.size());
  Size segment = 0;
  for (Size i = occurrences.Next(0); i != kNone; i = occurrences.Next(segment)) {
    list.Append(text.substr(segment, i - segment));
    segment = i + delimiter.size();
  }
  if (segment < text.size()) list.Append(text.substr(segment));
  return list;
}

Text TrimSpaces(std::string_view text) {
  const Size length = text.size();
  Size i = 0;
  while (i < length) {
    const Size space = SpaceLength(text, i);
    if (space == 0) break;
    i += space;
  }
  const Size first = i;
  Size end = length;   // where the result ends
  bool inRun = false;  // inside a run of spaces that may be the final one
  while (i < length) {
    const Size space = SpaceLength(text, i);
    if (space > 0) {
      if (!inRun) end = i;
      inRun = true;
      i += space;
      continue;
    }
    inRun = false;
    if (CharIsIncomplete(text, i)) {
      end = i;  // the incomplete final character is dropped
      break;
    }
    i += CharLength(text, i);
    end = i;
  }
  if (end <= first) return {};
  return Text(text.substr(first, end - first));
}

Text RemoveAllSpaces(std::string_view text) {
  const Size length = text.size();
  Text out;
  out.reserve(length);
  for (Size i = 0; i < length;) {
    const Size space = SpaceLength(text, i);
    if (space > 0) {
      i += space;
      continue;
    }
    if (CharIsIncomplete(text, i)) break;
    const Size n = CharLength(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

Text ToLowerCase(std::string_view text) {
  Text out(text);
  for (Size i = 0; i < out.size();) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 0x20);
    i += CharLength(out, i);
  }
  return out;
}

std::int32_t TextToInt(std::string_view text) {
  // Reads one character at a time, full-width forms taken as their ASCII
  // counterparts; a double-byte character without one reads as 0x80 (no digit,
  // no sign, no space).
  Size i = 0;
  const auto next = [&text, &i]() -> int {
    if (i >= text.size()) return -1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      return c;
    }
    if (i + 1 >= text.size()) {
      ++i;
      return 0x80;
    }
    const unsigned char second = static_cast<unsigned char>(text[i + 1]);
    i += 2;
    if (c == 0xA3 && second >= 0xA1 && second <= 0xFE) return second - 0x80;
    if (c == 0xA1 && second == 0xA1) return ' ';
    return 0x80;
  };
  int c = next();
  while (c == ' ' || (c >= 0x09 && c <= 0x0D)) c = next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  std::uint32_t value = 0;  // unsigned: the wrap-around is intended
  while (c >= '0' && c <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
    c = next();
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text BlankText(int n) {
  if (n < 1) return {};
  return Text(static_cast<Size>(n), ' ');
}

Text CharFromCode(int code) {
  const char c = static_cast<char>(code & 0xFF);
  if (c == '\0') return {};
  return Text(1, c);
}

// --- Bytes -------------------------------------------------------------------

int BytesLength(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

Bytes BlankBytes(int n) {
  if (n < 1) return {};
  return Bytes(static_cast<Size>(n), 0);
}

Bytes BytesLeft(const Bytes& bytes, int n) {
  if (n <= 0) return {};
  const Size k = std::min(static_cast<Size>(n), bytes.size());
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));
}

Bytes ConcatBytes(std::initializer_list<const Bytes*> parts) {
  Size total = 0;
  for (const Bytes* part : parts) {
    if (part) total += part->size();
  }
  Bytes result;
  result.reserve(total);
  for (const Bytes* part : parts) {
    if (part) result.insert(result.end(), part->begin(), part->end());
  }
  return result;
}

bool BytesEqual(const Bytes& a, const Bytes& b) { return a == b; }

Text BytesToText(const Bytes& bytes) {
  if (bytes.empty()) return {};
  const char* data = reinterpret_cast<const char*>(bytes.data());
  const void* nul = std::memchr(data, '\0', bytes.size());
  const Size n = nul ? static_cast<Size>(static_cast<const char*>(nul) - data) : bytes.size();
  return Text(data, n);
}

Bytes TextToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// --- Lists ---------------------------------------------------------------------

int TextListCount(const TextList& list) { return list.Count(); }

const Text& TextListItem(const TextList& list, int i) { return list.Item(i); }

void TextListAppend(TextList& list, std::string_view text) { list.Append(text); }

void TextListClear(TextList& list) { list.Clear(); }

// --- Integers --------------------------------------------------------------------

std::int32_t BitOr(std::initializer_list<std::int32_t> values) {
  std::uint32_t result = 0;
  for (std::int32_t v : values) result |= static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>(result);
}

std::int32_t TruncateToInteger(double x) {
  // Only whole values in range arrive; the rest is clamped rather than left
  // undefined.
  if (std::isnan(x)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  if (x >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (x <= kMin) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

}  // namespace vellumara
