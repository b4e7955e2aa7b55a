// Every conversion reads one character at a time into its code point and
// writes it out again; ASCII, the same in all four encodings, is copied in
// runs, and so is a pair that comes out as it went in (nearly every one
// between code page 936 and GB18030). Pages and books pass through here
// whole, so the loop is instantiated per pair of encodings and writes through
// a pointer.
#include "text/codepage.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vellumara {

namespace {

constexpr int kPairCount = 126 * 190;

struct PairCodePoint {
  std::uint16_t pair;
  std::uint16_t codePoint;
};

struct FourByteRun {
  std::uint16_t linear;
  std::uint16_t codePoint;
};

#include "text/codepage_tables.inc"

// GB18030's four-byte sequences, numbered from 81 30 81 30: 0..39419 hold the
// basic plane (the runs above), 189000 on the planes above it, in order.
constexpr std::uint32_t kFourByteBmpEnd = 39420;
constexpr std::uint32_t kFourByteSupplementary = 189000;
constexpr std::uint32_t kFourByteEnd = kFourByteSupplementary + 0x100000;

constexpr char32_t kEuro = 0x20AC;
// What a decoder yields where no character begins, or for a character its
// table lacks; the writers turn it into '?'.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The pair number of lead and second, for a second byte 0x40..0xFE but 0x7F.
int PairIndex(unsigned char lead, unsigned char second) {
  return (lead - 0x81) * 190 + second - 0x40 - (second > 0x7F ? 1 : 0);
}

// Where a conversion writes: a buffer grown as needed and written through an
// index, so a character costs one check of the room left.
class Output {
 public:
  // The longest any writer makes of one character.
  static constexpr std::size_t kMaxCharacter = 4;

  explicit Output(std::size_t expected) { bytes_.resize(expected + kMaxCharacter); }

  // Reserve: room for n more bytes.
  void Reserve(std::size_t n) {
    if (used_ + n > bytes_.size()) bytes_.resize(std::max(bytes_.size() / 2 * 3, used_ + n));
  }
  // Put: one byte, or n of them, into room already reserved.
  void Put(char c) { bytes_[used_++] = c; }
  void Put(const void* from, std::size_t n) {
    std::memcpy(bytes_.data() + used_, from, n);
    used_ += n;
  }
  std::string Take() {
    bytes_.resize(used_);
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};

// A set of two-byte sequences, by their bytes as one number (lead * 256 +
// second), and the lead bytes whose every pair with a second byte
// 0xA1..0xFE is in it: a Chinese text is mostly such pairs, and eight bytes
// of them are checked at once.
struct KeptPairs {
  std::bitset<0x10000> pairs;
  std::array<bool, 0x100> wholeRows{};

  [[nodiscard]] bool Holds(const unsigned char* p) const { return pairs[p[0] << 8 | p[1]]; }
  // HoldsFourPairs: whether the eight bytes at p are four pairs of the set
  // with second bytes 0xA1..0xFE; word holds the same eight bytes.
  [[nodiscard]] bool HoldsFourPairs(const unsigned char* p, std::uint64_t word) const;
};

constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::uint64_t EveryByte(unsigned char b) { return 0x0101010101010101 * b; }

// AllAscii: whether no byte of word has its high bit set.
bool AllAscii(std::uint64_t word) { return (word & kHighBits) == 0; }

// AllHighPairBytes: whether every byte of word is 0xA1..0xFE.
bool AllHighPairBytes(std::uint64_t word) {
  if ((word & kHighBits) != kHighBits) return false;
  // Below the high bit each byte is 0x21..0x7E; adding to 7 bits never
  // carries into the next byte.
  const std::uint64_t low = word & ~kHighBits;
  return ((low + EveryByte(0x80 - 0x21)) & kHighBits) == kHighBits &&
         ((low + EveryByte(0x80 - 0x7F)) & kHighBits) == 0;
}

bool KeptPairs::HoldsFourPairs(const unsigned char* p, std::uint64_t word) const {
  return AllHighPairBytes(word) && wholeRows[p[0]] && wholeRows[p[2]] && wholeRows[p[4]] &&
         wholeRows[p[6]];
}

// The tables each direction looks characters up in, built once from the
// generated ones.
struct Tables {
  std::uint16_t gb18030Pairs[kPairCount];  // GB18030 code point of each pair
  std::uint16_t cp936Bytes[0x10000];       // pair bytes of a code point, 0: none
  std::uint16_t gb18030Bytes[0x10000];     // two-byte GB18030 of a code point, 0: none
  FourByteRun runsByCodePoint[std::size(kGb18030FourByteRuns)];
  // The pairs that come out as they went in: read as 936 and written as
  // GB18030, read and written as GB18030, read as GB18030 and written as 936.
  KeptPairs keptCp936ToGb18030, keptGb18030, keptGb18030ToCp936;

  Tables();
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// The run holding `key` in runs sorted by `field`: the last one starting at
// or before it. Runs follow each other without gaps in `linear`; in code
// points a run ends where the next begins, or earlier, which the caller checks.
template <std::uint16_t FourByteRun::*field, std::size_t N>
const FourByteRun& RunOf(const FourByteRun (&runs)[N], std::uint32_t key) {
  const FourByteRun* after = std::upper_bound(
      runs, runs + N, key, [](std::uint32_t k, const FourByteRun& run) { return k < run.*field; });
  return *(after - 1);
}

// --- Reading one character --------------------------------------------------

struct Decoded {
  char32_t codePoint;  // kNoCharacter for one '?'
  std::size_t length;  // input bytes taken, at least 1
};

// UTF-8: the length of the well-formed character at p, or 0.
std::size_t Utf8CharLength(const unsigned char* p, std::size_t left) {
  const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < left && p[i] >= lo && p[i] <= hi;
  };
  const unsigned char b = p[0];
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

Decoded ReadUtf8(const Tables& /*tables*/, const unsigned char* p, std::size_t left) {
  const std::size_t n = Utf8CharLength(p, left);
  if (n == 0) return {kNoCharacter, 1};
  if (n == 1) return {p[0], 1};
  char32_t c = p[0] & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
  return {c, n};
}

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsPairSecond(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
bool IsDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// What a lead byte before anything that makes no pair stands for: with a byte
// 0x40..0xFE after it (0x7F) one unknown character, else a cut one, and the
// byte after it is read again.
Decoded NoPair(const unsigned char* p, std::size_t left) {
  return {kNoCharacter, left >= 2 && p[1] >= 0x40 && p[1] <= 0xFE ? std::size_t{2} : 1};
}

// Code page 936, and GB18030's first byte: ASCII, 0x80 the euro sign, 0xFF
// nothing; the rest begin a pair.
Decoded ReadCp936(const Tables& /*tables*/, const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b < 0x80) return {b, 1};
  if (b == 0x80) return {kEuro, 1};
  if (b == 0xFF || left < 2 || !IsPairSecond(p[1])) return NoPair(p, left);
  return {kCp936Pairs[PairIndex(b, p[1])], 2};
}

char32_t FourByteCodePoint(std::uint32_t linear) {
  if (linear < kFourByteBmpEnd) {
    const FourByteRun& run = RunOf<&FourByteRun::linear>(kGb18030FourByteRuns, linear);
    return run.codePoint + (linear - run.linear);
  }
  if (linear >= kFourByteSupplementary && linear < kFourByteEnd) {
    return 0x10000 + (linear - kFourByteSupplementary);
  }
  return kNoCharacter;
}

Decoded ReadGb18030(const Tables& tables, const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b <= 0x80 || b == 0xFF || left < 2) return ReadCp936(tables, p, left);
  if (IsDigit(p[1])) {
    if (left < 4 || !IsLead(p[2]) || !IsDigit(p[3])) return {kNoCharacter, 1};
    const std::uint32_t linear =
        (((b - 0x81) * 10u + (p[1] - 0x30)) * 126u + (p[2] - 0x81)) * 10u + (p[3] - 0x30);
    return {FourByteCodePoint(linear), 4};
  }
  if (!IsPairSecond(p[1])) return NoPair(p, left);
  return {tables.gb18030Pairs[PairIndex(b, p[1])], 2};
}

// --- Writing one character --------------------------------------------------
// A writer has room for Output::kMaxCharacter bytes.

void PutPair(std::uint16_t bytes, Output& out) {
  out.Put(static_cast<char>(bytes >> 8));
  out.Put(static_cast<char>(bytes & 0xFF));
}

void WriteCp936(const Tables& tables, char32_t c, Output& out) {
  if (c < 0x80) {
    out.Put(static_cast<char>(c));
  } else if (c == kEuro) {
    out.Put('\x80');
  } else if (c <= 0xFFFF && tables.cp936Bytes[c] != 0) {
    PutPair(tables.cp936Bytes[c], out);
  } else {
    out.Put('?');
  }
}

void WriteGb18030(const Tables& tables, char32_t c, Output& out) {
  std::uint32_t linear = 0;
  if (c < 0x80) {
    out.Put(static_cast<char>(c));
    return;
  }
  if (c <= 0xFFFF) {
    if (tables.gb18030Bytes[c] != 0) {
      PutPair(tables.gb18030Bytes[c], out);
      return;
    }
    const FourByteRun& run = RunOf<&FourByteRun::codePoint>(tables.runsByCodePoint, c);
    linear = run.linear + (c - run.codePoint);
    // Past the end of its run the code point is a surrogate, or not one of
    // ours at all (no decoder yields either).
    if (IsSurrogate(c) || FourByteCodePoint(linear) != c) {
      out.Put('?');
      return;
    }
  } else if (c <= 0x10FFFF) {
    linear = kFourByteSupplementary + (c - 0x10000);
  } else {
    out.Put('?');
    return;
  }
  char bytes[4];
  bytes[3] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  bytes[2] = static_cast<char>(0x81 + linear % 126);
  linear /= 126;
  bytes[1] = static_cast<char>(0x30 + linear % 10);
  bytes[0] = static_cast<char>(0x81 + linear / 10);
  out.Put(bytes, 4);
}

void WriteUtf8(const Tables& /*tables*/, char32_t c, Output& out) {
  if (c < 0x80) {
    out.Put(static_cast<char>(c));
  } else if (c < 0x800) {
    out.Put(static_cast<char>(0xC0 | c >> 6));
    out.Put(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.Put(static_cast<char>(0xE0 | c >> 12));
    out.Put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.Put(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.Put(static_cast<char>(0xF0 | c >> 18));
    out.Put(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.Put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.Put(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

using Reader = Decoded (*)(const Tables&, const unsigned char* p, std::size_t left);
using Writer = void (*)(const Tables&, char32_t c, Output& out);

template <Writer write>
void Write(const Tables& tables, char32_t c, Output& out) {
  if (c == kNoCharacter) {
    out.Put('?');
  } else {
    write(tables, c, out);
  }
}

// --- Whole texts ------------------------------------------------------------

// SameRunEnd: where the run of characters from p on that come out as they
// went in ends: ASCII, and the pairs in kept (none when it is null). Runs of
// Chinese and runs of ASCII, the bulk of a page or a book, go sixteen bytes
// at a time; the row checks are combined without a branch for each.
const unsigned char* SameRunEnd(const unsigned char* p, const unsigned char* end,
                                const KeptPairs* kept) {
  while (p < end) {
    if (kept != nullptr) {
      while (end - p >= 16) {
        std::uint64_t low, high;
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + 8, 8);
        if (!AllHighPairBytes(low) || !AllHighPairBytes(high)) break;
        const auto& whole = kept->wholeRows;
        if (!(whole[p[0]] & whole[p[2]] & whole[p[4]] & whole[p[6]] & whole[p[8]] & whole[p[10]] &
              whole[p[12]] & whole[p[14]])) {
          break;
        }
        p += 16;
      }
    }
    while (end - p >= 16) {
      std::uint64_t low, high;
      std::memcpy(&low, p, 8);
      std::memcpy(&high, p + 8, 8);
      if (!AllAscii(low | high)) break;
      p += 16;
    }
    if (p == end) break;
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (AllAscii(word) || (kept != nullptr && kept->HoldsFourPairs(p, word))) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
    } else if (kept != nullptr && end - p >= 2 && kept->Holds(p)) {
      p += 2;
    } else {
      break;
    }
  }
  return p;
}

// Convert: bytes read by `read` and written by `write`. kept: the pairs that
// come out as they went in, copied as they are; null when no pair does.
template <Reader read, Writer write>
std::string Convert(const Tables& tables, std::string_view bytes, std::size_t expected,
                    const KeptPairs* kept) {
  Output out(expected);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    // What comes out as it went in is copied in one piece.
    const unsigned char* same = SameRunEnd(p, end, kept);
    const auto run = static_cast<std::size_t>(same - p);
    out.Reserve(run + Output::kMaxCharacter);
    out.Put(p, run);
    p = same;
    if (p == end) break;
    const Decoded d = read(tables, p, static_cast<std::size_t>(end - p));
    Write<write>(tables, d.codePoint, out);
    p += d.length;
  }
  return out.Take();
}

// PairsKept: the pairs that come out of read and write as they went in.
template <Reader read, Writer write>
KeptPairs PairsKept(const Tables& tables) {
  KeptPairs kept;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int second = 0x40; second <= 0xFE; ++second) {
      if (second == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
      const std::string_view bytes(pair, 2);
      if (Convert<read, write>(tables, bytes, 2, nullptr) == bytes) {
        kept.pairs.set(static_cast<std::size_t>(lead << 8 | second));
      }
    }
    bool wholeRow = true;
    for (int second = 0xA1; second <= 0xFE; ++second) {
      wholeRow = wholeRow && kept.pairs[static_cast<std::size_t>(lead << 8 | second)];
    }
    kept.wholeRows[static_cast<std::size_t>(lead)] = wholeRow;
  }
  return kept;
}

Tables::Tables() : cp936Bytes{}, gb18030Bytes{} {
  std::copy(std::begin(kCp936Pairs), std::end(kCp936Pairs), gb18030Pairs);
  for (const PairCodePoint& change : kGb18030PairChanges) {
    gb18030Pairs[change.pair] = change.codePoint;
  }
  for (int i = 0; i < kPairCount; ++i) {
    const int lead = 0x81 + i / 190;
    const int second = 0x40 + i % 190 + (i % 190 >= 0x3F ? 1 : 0);
    const auto bytes = static_cast<std::uint16_t>(lead << 8 | second);
    cp936Bytes[kCp936Pairs[i]] = bytes;
    gb18030Bytes[gb18030Pairs[i]] = bytes;
  }
  std::copy(std::begin(kGb18030FourByteRuns), std::end(kGb18030FourByteRuns), runsByCodePoint);
  std::sort(std::begin(runsByCodePoint), std::end(runsByCodePoint),
            [](const FourByteRun& a, const FourByteRun& b) { return a.codePoint < b.codePoint; });
  keptCp936ToGb18030 = PairsKept<ReadCp936, WriteGb18030>(*this);
  keptGb18030 = PairsKept<ReadGb18030, WriteGb18030>(*this);
  keptGb18030ToCp936 = PairsKept<ReadGb18030, WriteCp936>(*this);
}

template <Reader read>
std::string ConvertFrom(const Tables& tables, std::string_view bytes, Charset to,
                        const KeptPairs* keptToCp936, const KeptPairs* keptToGb18030) {
  switch (to) {
    case Charset::kGbk:
      return Convert<read, WriteCp936>(tables, bytes, bytes.size(), keptToCp936);
    case Charset::kGb18030:
      // Mostly the same length; the rare longer character grows the output.
      return Convert<read, WriteGb18030>(tables, bytes, bytes.size(), keptToGb18030);
    case Charset::kUtf8:
    case Charset::kUtf8Bom:
      break;
  }
  return Convert<read, WriteUtf8>(tables, bytes, bytes.size() + bytes.size() / 2, nullptr);
}

Reader ReaderOf(Charset charset) {
  switch (charset) {
    case Charset::kGbk:
      return ReadCp936;
    case Charset::kGb18030:
      return ReadGb18030;
    case Charset::kUtf8:
    case Charset::kUtf8Bom:
      break;
  }
  return ReadUtf8;
}

Writer WriterOf(Charset charset) {
  switch (charset) {
    case Charset::kGbk:
      return WriteCp936;
    case Charset::kGb18030:
      return WriteGb18030;
    case Charset::kUtf8:
    case Charset::kUtf8Bom:
      break;
  }
  return WriteUtf8;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsUtf8(Charset charset) { return charset == Charset::kUtf8 || charset == Charset::kUtf8Bom; }

std::string_view BeforeNul(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

std::string_view AsChars(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// KeptPairsOf: the pairs that come out of from and to as they went in; null
// when none is known to.
const KeptPairs* KeptPairsOf(const Tables& tables, Charset from, Charset to) {
  if (from == Charset::kGbk && to == Charset::kGb18030) return &tables.keptCp936ToGb18030;
  if (from == Charset::kGb18030 && to == Charset::kGbk) return &tables.keptGb18030ToCp936;
  if (from == Charset::kGb18030 && to == Charset::kGb18030) return &tables.keptGb18030;
  return nullptr;
}

}  // namespace

std::size_t UnchangedLength(std::string_view bytes, Charset from, Charset to) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<std::size_t>(
      SameRunEnd(p, p + bytes.size(), KeptPairsOf(GetTables(), from, to)) - p);
}

std::string ConvertText(std::string_view bytes, Charset from, Charset to) {
  const Tables& tables = GetTables();
  const KeptPairs* const toCp936 = KeptPairsOf(tables, from, Charset::kGbk);
  const KeptPairs* const toGb18030 = KeptPairsOf(tables, from, Charset::kGb18030);
  switch (from) {
    case Charset::kGbk:
      return ConvertFrom<ReadCp936>(tables, bytes, to, toCp936, toGb18030);
    case Charset::kGb18030:
      return ConvertFrom<ReadGb18030>(tables, bytes, to, toCp936, toGb18030);
    case Charset::kUtf8:
    case Charset::kUtf8Bom:
      break;
  }
  return ConvertFrom<ReadUtf8>(tables, bytes, to, nullptr, nullptr);
}

Text DecodeText(std::string_view bytes, Charset charset) {
  bytes = BeforeNul(bytes);
  if (IsUtf8(charset) && bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(3);
  return ConvertText(bytes, charset, Charset::kGb18030);
}

Text DecodeText(const Bytes& bytes, Charset charset) { return DecodeText(AsChars(bytes), charset); }

Bytes EncodeText(std::string_view text, Charset charset) {
  std::string bytes = ConvertText(text, Charset::kGb18030, charset);
  if (charset == Charset::kUtf8Bom) bytes.insert(0, kByteOrderMark);
  return Bytes(bytes.begin(), bytes.end());
}

std::string TextToUtf8(std::string_view text) {
  return ConvertText(text, Charset::kGb18030, Charset::kUtf8);
}

Text Utf8ToText(std::string_view utf8) {
  return ConvertText(BeforeNul(utf8), Charset::kUtf8, Charset::kGb18030);
}

std::u16string ToUtf16(std::string_view bytes, Charset charset) {
  const Tables& tables = GetTables();
  const Reader read = ReaderOf(charset);
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const Decoded d = read(tables, p, left);
    if (d.codePoint == kNoCharacter) {
      out += u'?';
    } else if (d.codePoint < 0x10000) {
      out += static_cast<char16_t>(d.codePoint);
    } else {
      out += static_cast<char16_t>(0xD800 + ((d.codePoint - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((d.codePoint - 0x10000) & 0x3FF));
    }
    p += d.length;
    left -= d.length;
  }
  return out;
}

std::string FromUtf16(std::u16string_view text, Charset charset) {
  text = text.substr(0, std::min(text.find(u'\0'), text.size()));
  const Tables& tables = GetTables();
  const Writer write = WriterOf(charset);
  Output out(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.Reserve(Output::kMaxCharacter);
    const char32_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      write(tables, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
    } else if (IsSurrogate(c)) {
      out.Put('?');
    } else {
      write(tables, c, out);
    }
  }
  return out.Take();
}

std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  return Utf8CharLength(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                        bytes.size() - at);
}

std::size_t CharacterLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  if (byte(0) < 0x80 || left < 2) return 1;
  if (left >= 4 && IsLead(byte(0)) && IsDigit(byte(1)) && IsLead(byte(2)) && IsDigit(byte(3))) {
    return 4;
  }
  return 2;
}

Text Utf8ToGbk(std::string_view data) {
  return ConvertText(BeforeNul(data), Charset::kUtf8, Charset::kGbk);
}

Text Utf8ToGbk(const Bytes& data) { return Utf8ToGbk(AsChars(data)); }

std::string GbkToUtf8(std::string_view text) {
  return ConvertText(text, Charset::kGbk, Charset::kUtf8);
}

}  // namespace vellumara
