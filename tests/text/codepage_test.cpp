#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/bytes.h"
#include "text/charsets.h"
#include "text/text.h"
#include "window/main_form.h"

namespace vellumara {
namespace {

using test::SameBytes;

// Both sides are written as byte escapes: UTF-8 on one, code page 936 on the
// other.
TEST(Utf8ToGbk, Table) {
  struct Case {
    const char* name;
    std::string utf8, gbk;
  };
  const Case cases[] = {
      {"ascii", "Search: abc 123\r\n", "Search: abc 123\r\n"},
      {"chinese", "\xe4\xb8\xad\xe6\x96\x87", "\xd6\xd0\xce\xc4"},
      {"full-width digit and ideographic space", "\xef\xbc\x91\xe3\x80\x80", "\xa3\xb1\xa1\xa1"},
      {"euro sign is 0x80", "\xe2\x82\xac", "\x80"},
      {"empty", "", ""},
      // a character code page 936 lacks: one '?' for the whole character
      {"emoji",
       "a\xf0\x9f\x98\x80"
       "b",
       "a?b"},
      {"thai letter", "\xe0\xb8\x81", "?"},
      // never a look-alike: the a with two dots is not taken for a plain a
      {"no best fit", "\xc3\xa4", "?"},
      // bad UTF-8: one '?' per byte skipped
      {"stray byte",
       "a\xff"
       "b",
       "a?b"},
      {"lone continuation byte",
       "\x80"
       "a",
       "?a"},
      {"overlong NUL", "\xc0\x80", "??"},
      {"cut at the end", "a\xe4\xb8", "a??"},
      {"cut before ascii",
       "\xe4\xb8"
       "a\xe4\xb8\xad",
       "??a\xd6\xd0"},
      {"surrogate", "\xed\xa0\x80", "???"},
      // the result ends before the first NUL byte
      {"NUL ends the text", std::string("ab\0cd", 5), "ab"},
      {"NUL first", std::string("\0ab", 3), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(Utf8ToGbk(Bytes(c.utf8.begin(), c.utf8.end())), c.gbk);
  }
}

TEST(GbkToUtf8, Table) {
  struct Case {
    const char* name;
    std::string gbk, utf8;
  };
  const Case cases[] = {
      {"chinese", "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},
      {"ascii kept", "a\r\nb", "a\r\nb"},
      {"euro", "\x80", "\xe2\x82\xac"},
      {"cut character at the end", "ab\xd6", "ab?"},
      {"invalid pair",
       "a\xff\xfe"
       "b",
       "a?b"},
      {"lead byte before a line break keeps it", "\xd6\n", "?\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

// Every GB2312 character survives the trip there and back, in one text.
TEST(Codepage, RoundTripOfTheWholeGb2312Block) {
  std::string gbk;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail > 0xF9) continue;  // unassigned in GB2312
      gbk.push_back(static_cast<char>(lead));
      gbk.push_back(static_cast<char>(trail));
    }
    gbk += "\r\n";
  }
  const std::string utf8 = GbkToUtf8(gbk);
  EXPECT_EQ(utf8.find('?'), std::string::npos);
  EXPECT_TRUE(Utf8ToGbk(utf8) == gbk);  // no dump of 15,000 bytes on failure
}

// Errors in the middle of long text, and output that outgrows the first guess.
TEST(Codepage, LongTextWithErrorsAndGrowth) {
  std::string utf8, expected;
  for (int i = 0; i < 2000; ++i) {
    utf8 +=
        "\xe4\xb8\xad"
        "x\xff\xf0\x9f\x98\x80";
    expected +=
        "\xd6\xd0"
        "x??";
  }
  EXPECT_TRUE(Utf8ToGbk(utf8) == expected);

  const std::string euros(3000, '\x80');
  std::string expectedUtf8;
  for (int i = 0; i < 3000; ++i) expectedUtf8 += "\xe2\x82\xac";
  EXPECT_TRUE(GbkToUtf8(euros) == expectedUtf8);
}

// The tables are built once, by whichever thread comes first.
TEST(Codepage, ThreadsConvertAtTheSameTime) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &ok] {
      int good = 0;
      for (int i = 0; i < 500; ++i) {
        good += Utf8ToGbk("\xe4\xb8\xad\xff") == "\xd6\xd0?";
        good += GbkToUtf8("\xce\xc4") == "\xe6\x96\x87";
      }
      ok[static_cast<size_t>(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int good : ok) EXPECT_EQ(good, 1000);
}

// --- One answer on every platform -------------------------------------------
// The Linux and the Windows build run these same inputs and must give these
// same bytes; a checksum stands for each long result. The checksums were taken
// once every result had been compared with glibc's iconv: they differ only
// where the tests below say (Windows' private-use pairs, U+F8F5, the tag
// characters, GB18030-2022's changes).

// FNV-1a over the bytes, UTF-16 units taken low byte first.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}
std::uint64_t Checksum(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return Checksum(bytes);
}

// UTF-8 written here by hand, so the tests do not check the converter with
// itself.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
            static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Byte 0x80 and every pair of code page 936, in byte order.
std::string EveryGbkCharacter() {
  std::string gbk = "\x80";
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int second = 0x40; second <= 0xFE; ++second) {
      if (second == 0x7F) continue;
      gbk += {static_cast<char>(lead), static_cast<char>(second)};
    }
  }
  return gbk;
}

TEST(Codepage, EveryCharacterOfCodePage936) {
  const std::string gbk = EveryGbkCharacter();
  ASSERT_EQ(gbk.size(), 1u + 126 * 190 * 2);

  // every pair is a character, and comes back as the same bytes
  const std::string utf8 = GbkToUtf8(gbk);
  EXPECT_EQ(utf8.find('?'), std::string::npos);
  EXPECT_EQ(Checksum(utf8), 0x4CC2D88EBAB0ADE5ULL);
  EXPECT_TRUE(SameBytes(Utf8ToGbk(utf8), gbk));

  const std::u16string wide = ToUtf16(gbk, Charset::kGbk);
  EXPECT_EQ(Checksum(wide), 0xCB07AEA58653F625ULL);
  EXPECT_TRUE(ToUtf16(utf8, Charset::kUtf8) == wide);
  EXPECT_TRUE(SameBytes(FromUtf16(wide, Charset::kGbk), gbk));

  // The program's text keeps a pair's bytes but where GB18030 gives the
  // character other bytes: the euro sign and 100 pairs.
  const Text text = DecodeText(gbk, Charset::kGbk);
  EXPECT_EQ(Checksum(text), 0x870333B3156C3AFAULL);
  EXPECT_TRUE(SameBytes(AsString(EncodeText(text, Charset::kGbk)), gbk));
  int moved = 0;
  for (std::size_t i = 1; i < gbk.size(); i += 2) {
    moved += DecodeText(gbk.substr(i, 2), Charset::kGbk) != gbk.substr(i, 2);
  }
  EXPECT_EQ(moved, 100);
}

// Every Unicode character but NUL and the surrogates, in order.
std::string EveryCodePointAsUtf8() {
  std::string utf8;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) utf8 += Utf8Of(c);
  }
  return utf8;
}

TEST(Codepage, EveryCodePoint) {
  const std::string utf8 = EveryCodePointAsUtf8();

  // GB18030 holds them all
  const Text text = Utf8ToText(utf8);
  EXPECT_EQ(Checksum(text), 0x9C0D5A48AED6F837ULL);
  EXPECT_TRUE(SameBytes(TextToUtf8(text), utf8));
  EXPECT_TRUE(SameBytes(AsString(EncodeText(text, Charset::kGb18030)), text));

  // code page 936 holds 127 + 1 + 23940 of them; one '?' for each other one,
  // and the '?' itself
  const Text gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(Checksum(gbk), 0xB6BAF34A8F858FD4ULL);
  EXPECT_EQ(std::count(gbk.begin(), gbk.end(), '?'), 0x10FFFF - 0x800 - 127 - 1 - 23940 + 1);
  EXPECT_TRUE(SameBytes(AsString(EncodeText(text, Charset::kGbk)), gbk));

  const std::u16string wide = ToUtf16(utf8, Charset::kUtf8);
  EXPECT_EQ(Checksum(wide), 0x9C1EB22491D9F79DULL);
  EXPECT_TRUE(SameBytes(FromUtf16(wide, Charset::kGb18030), text));
  EXPECT_TRUE(SameBytes(FromUtf16(wide, Charset::kGbk), gbk));
}

// Where Windows' code page 936 and glibc's once parted: Windows' mapping of
// the unassigned pairs to private-use characters holds both ways; U+F8F5 and
// the tag characters are one '?' in 936 and kept in GB18030.
TEST(Codepage, PairsWindowsGivesPrivateUseCharacters) {
  struct Case {
    const char* name;
    std::string gbk;
    char32_t codePoint;
    std::string gb18030;
  };
  const Case cases[] = {
      {"first user-defined area", "\xaa\xa1", 0xE000, "\xaa\xa1"},
      {"its end", "\xaf\xfe", 0xE233, "\xaf\xfe"},
      {"second user-defined area", "\xf8\xa1", 0xE234, "\xf8\xa1"},
      {"its end", "\xfe\xfe", 0xE4C5, "\xfe\xfe"},
      {"third user-defined area", "\xa1\x40", 0xE4C6, "\xa1\x40"},
      {"its end", "\xa7\xa0", 0xE765, "\xa7\xa0"},
      {"unassigned pair", "\xa2\xab", 0xE766, "\xa2\xab"},
      {"GB18030's euro sign", "\xa2\xe3", 0xE76C, "\x83\x36\xc7\x39"},
      {"vertical form in GB18030", "\xa6\xd9", 0xE78D, "\x84\x31\x82\x36"},
      {"a pair GB18030 gave back", "\xfe\x51", 0xE816, "\xfe\x51"},
      {"radical in GB18030", "\xfe\x50", 0xE815, "\x83\x36\xc9\x34"},
      {"last unassigned pair", "\xfe\xa0", 0xE864, "\x82\x35\x91\x34"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(c.gbk), Utf8Of(c.codePoint));
    EXPECT_EQ(Utf8ToGbk(Utf8Of(c.codePoint)), c.gbk);
    EXPECT_EQ(FromUtf16(std::u16string(1, static_cast<char16_t>(c.codePoint)), Charset::kGbk),
              c.gbk);
    EXPECT_EQ(DecodeText(c.gbk, Charset::kGbk), c.gb18030);
    EXPECT_EQ(AsString(EncodeText(c.gb18030, Charset::kGbk)), c.gbk);
  }

  const struct {
    const char* name;
    char32_t codePoint;
    std::string gb18030;
  } lacking[] = {
      {"U+F8F5", 0xF8F5, "\x83\x39\xfe\x30"},
      {"first tag character", 0xE0001, "\xd3\x36\x95\x39"},
      {"last tag character", 0xE007F, "\xd3\x36\xa2\x35"},
  };
  for (const auto& c : lacking) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk("a" + Utf8Of(c.codePoint) + "b"), "a?b");
    EXPECT_EQ(AsString(EncodeText(c.gb18030, Charset::kGbk)), "?");
    EXPECT_EQ(Utf8ToText(Utf8Of(c.codePoint)), c.gb18030);
  }
}

// Characters through GB18030 and back, and on into code page 936.
TEST(Codepage, Gb18030FourByteCharacters) {
  struct Case {
    const char* name;
    char32_t codePoint;
    std::string gb18030, gbk;
  };
  const Case cases[] = {
      {"first of them", 0x80, "\x81\x30\x81\x30", "?"},
      {"rare character of the basic plane", 0x9FCF, "\x82\x35\x93\x34", "?"},
      {"byte-order mark", 0xFEFF, "\x84\x31\x95\x33", "?"},
      {"last of the basic plane", 0xFFFF, "\x84\x31\xa4\x39", "?"},
      {"out of its order", 0xE7C7, "\x81\x35\xf4\x37", "\xa8\xbc"},
      {"first above the basic plane", 0x20000, "\x95\x32\x82\x36", "?"},
      {"emoji", 0x1F600, "\x94\x39\xfc\x36", "?"},
      {"last code point", 0x10FFFF, "\xe3\x32\x9a\x35", "?"},
      // GB18030 pairs of characters code page 936 has elsewhere or lacks
      {"euro sign", 0x20AC, "\xa2\xe3", "\x80"},
      {"m with acute", 0x1E3F, "\xa8\xbc", "?"},
      {"vertical comma", 0xFE10, "\xa6\xd9", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Text text = Utf8ToText(Utf8Of(c.codePoint));
    EXPECT_EQ(text, c.gb18030);
    EXPECT_EQ(DecodeText(c.gb18030, Charset::kGb18030), c.gb18030);
    EXPECT_EQ(TextToUtf8(c.gb18030), Utf8Of(c.codePoint));
    EXPECT_EQ(AsString(EncodeText("<" + text + ">", Charset::kGbk)), "<" + c.gbk + ">");
    // the second and fourth bytes are digits, never met by a walk over pairs
    for (char digit = '0'; digit <= '9'; ++digit) EXPECT_EQ(FindText(text, {&digit, 1}), -1);
  }
}

TEST(Codepage, BadInput) {
  struct Case {
    const char* name;
    Charset charset;
    std::string bytes;
    std::string text;  // GB18030
  };
  const Case cases[] = {
      // code page 936: a lead byte with no second byte after it is one '?',
      // and the byte after it is read again
      {"lone lead byte at the end", Charset::kGbk, "a\xb0", "a?"},
      {"lead byte before a line break", Charset::kGbk, "\xb0\r\n", "?\r\n"},
      {"lead byte before a digit", Charset::kGbk, "\xb0\x31", "?1"},
      {"lead byte before 0x7F", Charset::kGbk, "\xb0\x7f\x61", "?a"},
      // 0xFF pairs with what follows as a lead byte does, as the text walk does
      {"0xFF before a second byte", Charset::kGbk, "\xff\x61", "?"},
      {"0xFF before a line break", Charset::kGbk, "\xff\n", "?\n"},
      {"0x80 is the euro sign", Charset::kGbk, "\x80", "\xa2\xe3"},
      // GB18030: the same, and four-byte sequences that hold nothing
      {"cut four-byte sequence", Charset::kGb18030, "\x81\x30\x81", "?0?"},
      {"four-byte sequence cut by a line break", Charset::kGb18030, "\x81\x30\x81\n", "?0?\n"},
      {"past the basic plane's sequences", Charset::kGb18030, "\x84\x31\xa5\x30", "?"},
      {"past U+10FFFF", Charset::kGb18030, "\xe3\x32\x9a\x36", "?"},
      {"highest four-byte sequence", Charset::kGb18030, "\xfe\x39\xfe\x39", "?"},
      {"lead byte before 0x7F", Charset::kGb18030, "\xb0\x7f", "?"},
      {"0xFF before a second byte", Charset::kGb18030, "\xff\x61", "?"},
      {"0xFF before a line break", Charset::kGb18030, "\xff\r\n", "?\r\n"},
      {"a bare 0x80 is the euro sign", Charset::kGb18030, "\x80", "\xa2\xe3"},
      // UTF-8: one '?' per byte that begins no well-formed character
      {"cut at the end", Charset::kUtf8, "a\xe4\xb8", "a??"},
      {"cut before ascii", Charset::kUtf8, "\xe4\xb8\x61", "??a"},
      {"lone continuation byte", Charset::kUtf8, "\x80", "?"},
      {"0xFF", Charset::kUtf8, "\xff", "?"},
      {"overlong", Charset::kUtf8, "\xc0\xaf", "??"},
      {"surrogate", Charset::kUtf8, "\xed\xb0\x80", "???"},
      {"above U+10FFFF", Charset::kUtf8, "\xf4\x90\x80\x80", "????"},
      // the text ends before a NUL; only a leading byte-order mark is dropped
      {"NUL", Charset::kGb18030, std::string("a\0b", 3), "a"},
      {"byte-order mark", Charset::kUtf8Bom, "\xef\xbb\xbf\x61", "a"},
      {"byte-order mark inside", Charset::kUtf8, "a\xef\xbb\xbf", "a\x84\x31\x95\x33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeText(c.bytes, c.charset), c.text);
    EXPECT_EQ(DecodeText(Bytes(c.bytes.begin(), c.bytes.end()), c.charset), c.text);
  }

  // UTF-16: one '?' per lone surrogate; a pair is one character
  const struct {
    const char* name;
    std::u16string wide;
    std::string gbk, gb18030;
  } wideCases[] = {
      {"lone high surrogate", u"a\xd800\x62", "a?b", "a?b"},
      {"lone low surrogate", u"\xdc00", "?", "?"},
      {"swapped pair", u"\xdc00\xd800", "??", "??"},
      {"pair", u"\xd83d\xde00", "?", "\x94\x39\xfc\x36"},
      {"NUL ends the text", std::u16string(u"a\0b", 3), "a", "a"},
  };
  for (const auto& c : wideCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf16(c.wide, Charset::kGbk), c.gbk);
    EXPECT_EQ(FromUtf16(c.wide, Charset::kGb18030), c.gb18030);
  }
  EXPECT_EQ(ToUtf16("\xb0\r\n\xff", Charset::kGbk), u"?\r\n?");
}

// A book in each encoding; the euro sign is 0x80 in a GBK book only.
TEST(Codepage, BookInEachEncoding) {
  // 云上𠀀记 €, a line break
  const Text text =
      Utf8ToText("\xe4\xba\x91\xe4\xb8\x8a\xf0\xa0\x80\x80\xe8\xae\xb0 \xe2\x82\xac\r\n");
  const std::string utf8 = "\xe4\xba\x91\xe4\xb8\x8a\xf0\xa0\x80\x80\xe8\xae\xb0 \xe2\x82\xac\r\n";
  EXPECT_EQ(text, "\xd4\xc6\xc9\xcf\x95\x32\x82\x36\xbc\xc7 \xa2\xe3\r\n");
  EXPECT_EQ(AsString(EncodeText(text, Charset::kGbk)), "\xd4\xc6\xc9\xcf?\xbc\xc7 \x80\r\n");
  EXPECT_EQ(AsString(EncodeText(text, Charset::kGb18030)), text);
  EXPECT_EQ(AsString(EncodeText(text, Charset::kUtf8)), utf8);
  EXPECT_EQ(AsString(EncodeText(text, Charset::kUtf8Bom)), "\xef\xbb\xbf" + utf8);
  EXPECT_EQ(AsString(EncodeText("", Charset::kUtf8Bom)), "\xef\xbb\xbf");
  EXPECT_TRUE(EncodeText("", Charset::kGbk).empty());
  // code page 936 text read as GB18030: its 0x80 is the euro sign still
  EXPECT_EQ(AsString(EncodeText("\x80", Charset::kGb18030)), "\xa2\xe3");
  EXPECT_EQ(AsString(EncodeText("\x80", Charset::kGbk)), "\x80");
}

// A long book is written a piece at a time; the pieces join to the whole
// book's bytes, however its characters fall around the cuts.
TEST(BookPieces, JoinToTheWholeBook) {
  // 𠀀 and the euro sign change length in a GBK book; a line break comes
  // every 997 bytes, and there is none at all in the last case
  const Text line = Utf8ToText("\xe4\xba\x91\xf0\xa0\x80\x80 \xe2\x82\xac");
  Text lines;
  while (lines.size() < (std::size_t{5} << 20)) {
    lines += line;
    if (lines.size() % 997 < line.size()) lines += "\r\n";
  }
  Text unbroken;
  while (unbroken.size() < (std::size_t{3} << 20)) unbroken += "\xd4\xc6\x95\x32\x82\x36";
  const struct {
    const char* name;
    Text text;
  } cases[] = {{"short", line}, {"empty", ""}, {"lines", lines}, {"no line break", unbroken}};
  for (const auto& c : cases) {
    for (const BookEncoding encoding : {BookEncoding::kGbk, BookEncoding::kGb18030,
                                        BookEncoding::kUtf8, BookEncoding::kUtf8Bom}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(encoding)));
      std::string joined;
      int count = 0;
      BookPieces pieces(c.text, encoding);
      for (std::string_view piece; pieces.Next(piece); ++count) joined += piece;
      EXPECT_TRUE(joined == BookBytes(c.text, encoding));
      if (std::string_view(c.name) == "lines") {
        EXPECT_GT(count, 4);
      }
    }
  }
  // a book held in several texts, empty ones among them: one byte-order mark
  const std::vector<Text> texts = {"", line, lines, "", unbroken, line};
  const Text whole = line + lines + unbroken + line;
  for (const BookEncoding encoding : {BookEncoding::kGbk, BookEncoding::kUtf8Bom}) {
    std::string joined;
    BookPieces pieces(texts, encoding);
    for (std::string_view piece; pieces.Next(piece);) joined += piece;
    EXPECT_TRUE(joined == BookBytes(whole, encoding));
  }
}

// Random mixes of characters, bad bytes and cut sequences in every charset,
// from a fixed seed: one checksum over every result.
TEST(Codepage, RandomMixes) {
  const fuzz::Pieces pieces{
      {6, "", 0x01, 0x7F},      // ASCII
      {4, "", 0x80, 0xFF},      // any other byte
      {2, "\r\n"},              // line break
      {3, "\xd6\xd0"},          // 中
      {1, "\xa1\x40"},          // user-defined pair
      {1, "\xa2\xe3"},          // GB18030's euro sign
      {2, "\xe4\xb8\xad"},      // 中 in UTF-8
      {1, "\xf0\x9f\x98\x80"},  // emoji in UTF-8
      {1, "\xee\x93\x86"},      // U+E4C6 in UTF-8
      {1, "\xe4\xb8"},          // cut UTF-8
      {1, "\x95\x32\x82\x36"},  // U+20000 in GB18030
      {1, "\x81\x30"},          // half of a four-byte sequence
      {1, "\xed\xa0\x80"},      // a surrogate in UTF-8
  };
  const Charset charsets[] = {Charset::kGbk, Charset::kGb18030, Charset::kUtf8};
  std::uint64_t all = 0;
  fuzz::Rng seeds(0x5eed0017);
  for (int i = 0; i < 3000; ++i) {
    fuzz::Rng rng(seeds.Next());
    std::string input = pieces.Text(rng, 60);
    // sometimes a random code point, whole, in UTF-8
    if (rng.Chance(30)) {
      const char32_t c = static_cast<char32_t>(rng.Range(0x80, 0x10FFFF));
      if (c < 0xD800 || c > 0xDFFF) input += Utf8Of(c);
    }
    std::string results;
    for (Charset from : charsets) {
      const Text text = DecodeText(input, from);
      // the program's text is always well-formed GB18030 and keeps every
      // character through UTF-8 and UTF-16
      ASSERT_EQ(AsString(EncodeText(text, Charset::kGb18030)), text) << i;
      ASSERT_EQ(Utf8ToText(TextToUtf8(text)), text) << i;
      ASSERT_EQ(FromUtf16(ToUtf16(text, Charset::kGb18030), Charset::kGb18030), text) << i;
      results += text;
      for (Charset to : charsets) results += ConvertText(input, from, to) + '\n';
      results += FromUtf16(ToUtf16(input, from), Charset::kGbk);
    }
    all ^= Checksum(results) + static_cast<std::uint64_t>(i);
  }
  EXPECT_EQ(all, 0xB8596725D3D25428ULL);
}

// RandomCharacter: one whole character as from writes it, mostly Chinese of
// the common rows, so that long runs of pairs come up.
std::string RandomCharacter(fuzz::Rng& rng, Charset from) {
  const auto pair = [&](int leadLo, int leadHi, int secondLo, int secondHi) {
    int second = rng.Range(secondLo, secondHi);
    if (second == 0x7F) second = 0x80;
    return std::string{static_cast<char>(rng.Range(leadLo, leadHi)), static_cast<char>(second)};
  };
  const int pick = rng.Range(0, 99);
  if (from == Charset::kUtf8 && pick < 78) return Utf8Of(rng.Range(0x4E00, 0x9FA5));
  if (pick < 60) return pair(0xB0, 0xF7, 0xA1, 0xFE);
  if (pick < 70) return pair(0xA1, 0xA3, 0xA1, 0xFE);  // punctuation, and the euro sign's row
  if (pick < 78) return pair(0x81, 0xFE, 0x40, 0xFE);
  if (pick < 94) return std::string(1, static_cast<char>(rng.Range(0x20, 0x7E)));
  if (pick < 97) return "\r\n";
  if (from == Charset::kGbk) return "\x80";
  if (from == Charset::kGb18030) return "\x95\x32\x82\x36";
  return Utf8Of(static_cast<char32_t>(rng.Range(0x4E00, 0x9FA5)));
}

// Long texts convert as their characters do one by one, and the unchanged
// start is what comes out as it went in: the runs of Chinese copied in one
// piece take nothing away and add nothing.
TEST(Codepage, LongRunsConvertAsTheirCharacters) {
  const Charset charsets[] = {Charset::kGbk, Charset::kGb18030, Charset::kUtf8};
  fuzz::Rng rng(0x5eed0021);
  for (int i = 0; i < 600; ++i) {
    for (Charset from : charsets) {
      std::vector<std::string> characters(static_cast<std::size_t>(rng.Range(0, 80)));
      std::string input;
      for (std::string& c : characters) {
        c = RandomCharacter(rng, from);
        input += c;
      }
      for (Charset to : charsets) {
        SCOPED_TRACE(std::to_string(i) + " " + std::to_string(static_cast<int>(from)) + " " +
                     std::to_string(static_cast<int>(to)));
        std::string oneByOne;
        for (const std::string& c : characters) oneByOne += ConvertText(c, from, to);
        const std::string whole = ConvertText(input, from, to);
        ASSERT_TRUE(whole == oneByOne);
        const std::size_t same = UnchangedLength(input, from, to);
        ASSERT_LE(same, input.size());
        const std::string_view start = std::string_view(input).substr(0, same);
        ASSERT_TRUE(ConvertText(start, from, to) == start);
        ASSERT_TRUE(whole == std::string(start) + ConvertText(input.substr(same), from, to));
      }
    }
  }
}

// Where the unchanged start ends: at the first character the converter does
// not copy as it is.
TEST(UnchangedLength, EndsAtTheFirstCharacterThatChanges) {
  const std::string chinese = "\xd6\xd0\xce\xc4\xb0\xa1\xf7\xfe";  // 中文啊 and F7FE
  const struct {
    std::string bytes;
    Charset from, to;
    std::size_t same;
  } cases[] = {
      {"a" + chinese + chinese + "\x80" + chinese, Charset::kGbk, Charset::kGb18030, 17},
      {"a" + chinese + chinese + "\xa2\xe3" + chinese, Charset::kGb18030, Charset::kGbk, 17},
      {chinese + "\x95\x32\x82\x36", Charset::kGb18030, Charset::kGbk, 8},
      // a four-byte character is written afresh, though the same
      {chinese + "\x95\x32\x82\x36" + chinese, Charset::kGb18030, Charset::kGb18030, 8},
      {chinese + chinese + "\xb0", Charset::kGb18030, Charset::kGb18030, 16},  // cut off
      // a lead byte before 0xFF makes no pair, whatever stands around it
      {"\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xff" + chinese, Charset::kGbk, Charset::kGb18030, 6},
      {"abc" + chinese, Charset::kGb18030, Charset::kUtf8, 3},
      {"abc" + chinese, Charset::kGb18030, Charset::kUtf8Bom, 3},
      {"", Charset::kGb18030, Charset::kGbk, 0},
      // long runs are looked at sixteen bytes at a time: a run that fills
      // its last step is all of the text, a change halfway into a step ends it
      {chinese + chinese, Charset::kGb18030, Charset::kGbk, 16},
      {std::string(32, 'a'), Charset::kGb18030, Charset::kGbk, 32},
      {chinese + "\xa2\xe3" + chinese + chinese, Charset::kGb18030, Charset::kGbk, 8},
      {std::string(16, 'a') + chinese + chinese + "\x80", Charset::kGbk, Charset::kGb18030, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(UnchangedLength(c.bytes, c.from, c.to), c.same);
  }
}

// Cuts that must not split a character step by whole characters.
TEST(CharacterLength, StepsOverWholeCharacters) {
  const Text text = Utf8ToText("a书𠀀") + "\xb0";
  std::vector<std::size_t> steps;
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) {
    steps.push_back(CharacterLength(text, at));
  }
  EXPECT_EQ(steps, (std::vector<std::size_t>{1, 2, 4, 1}));
  EXPECT_EQ(CharacterLength(text, text.size()), 0u);
  // four bytes that are no four-byte character step as a pair each
  EXPECT_EQ(CharacterLength("\x81\x30\x41\x30", 0), 2u);
  EXPECT_EQ(CharacterLength("\x81\x30\x81", 0), 2u);
}

// A window line cut at its limit ends on a character boundary.
TEST(ShownLineOf, NeverCutsAFourByteCharacter) {
  Text text = "ab";
  while (text.size() < kMaxShownBytes + 8) text += Utf8ToText("𠀀");
  const ShownLine line = ShownLineOf(text);
  EXPECT_TRUE(line.cut);
  EXPECT_EQ(line.text.size(), kMaxShownBytes - 2);
  EXPECT_EQ(TextToUtf8(line.text).find('?'), std::string::npos);
}

}  // namespace
}  // namespace vellumara
