// Writes src/text/codepage_tables.inc, the tables of the program's own code
// page conversion, from the system's iconv (glibc):
//
//   g++ -std=c++20 -O2 -o /tmp/codepage_tables tools/codepage_tables.cpp
//   /tmp/codepage_tables > src/text/codepage_tables.inc
//   /tmp/codepage_tables --check-windows dump.txt   # compare with Windows
//
// Sources, and what is added to them:
//  - Code page 936: glibc's CP936 for every pair it defines. The pairs it lacks
//    are those Windows gives to the private-use code points U+E000..U+E864:
//    the three user-defined areas in a fixed order (AAA1..AFFE from U+E000,
//    F8A1..FEFE from U+E234, A140..A7A0 from U+E4C6), then every other pair
//    glibc lacks, in byte order, from U+E766. Byte 0x80 is the euro sign.
//  - GB18030: glibc's GB18030 for the two-byte pairs and the four-byte
//    sequences of the basic plane, amended to GB18030-2022 as published (glibc
//    bug 30243): six pairs back to the private-use code points code page 936
//    has for them, and the 18 private-use code points the 2022 edition moved
//    out of the two-byte part given the four-byte sequences its standard
//    characters had. Above U+FFFF the linear rule holds everywhere, so no table.
//  - --check-windows compares the code page 936 table with a dump of the
//    system's own conversion (tools/codepage_dump_win32.cpp run under wine or
//    Windows): every pair both ways, and every code point of the basic plane.
//
// The generator stops with a message when a table is not what the converter
// relies on: every 936 pair mapped, one pair per code point, and GB18030 a
// one-to-one map of every basic-plane code point from U+0080 (surrogates
// aside) onto two-byte pairs and the four-byte sequences 0..39419.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 126 * 190;    // leads 0x81..0xFE, seconds 0x40..0xFE but 0x7F
constexpr int kFourByteBmp = 39420;  // four-byte sequences 0..39419 hold the basic plane
constexpr long kNone = -1;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "codepage_tables: %s\n", why.c_str());
  std::exit(1);
}

int PairLead(int index) { return 0x81 + index / 190; }
int PairSecond(int index) {
  const int t = 0x40 + index % 190;
  return t >= 0x7F ? t + 1 : t;
}

// One character through iconv: its code point, or kNone when refused.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) Fail(std::string("no iconv for ") + from);
  }
  ~Iconv() { iconv_close(cd_); }
  bool Run(const std::string& in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string src = in;
    char buffer[16];
    char* ip = src.data();
    std::size_t il = src.size();
    char* op = buffer;
    std::size_t ol = sizeof buffer;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
    out.assign(buffer, sizeof buffer - ol);
    return true;
  }

 private:
  iconv_t cd_;
};

long Decode(Iconv& toUtf32, const std::string& bytes) {
  std::string out;
  if (!toUtf32.Run(bytes, out) || out.size() != 4) return kNone;
  const auto* u = reinterpret_cast<const unsigned char*>(out.data());
  return static_cast<long>(u[0]) << 24 | u[1] << 16 | u[2] << 8 | u[3];
}

std::string PairBytes(int index) {
  return {static_cast<char>(PairLead(index)), static_cast<char>(PairSecond(index))};
}

std::string FourBytes(long linear) {
  const char b4 = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  const char b3 = static_cast<char>(0x81 + linear % 126);
  linear /= 126;
  const char b2 = static_cast<char>(0x30 + linear % 10);
  const char b1 = static_cast<char>(0x81 + linear / 10);
  return {b1, b2, b3, b4};
}

bool InRange(int lead, int second, int leadLo, int leadHi, int secondLo, int secondHi) {
  return lead >= leadLo && lead <= leadHi && second >= secondLo && second <= secondHi;
}

// Code page 936 as Windows has it: glibc's pairs plus the private-use code points.
std::vector<long> Cp936Table() {
  Iconv cp936("UTF-32BE", "CP936");
  std::vector<long> table(kPairs, kNone);
  long userArea1 = 0xE000, userArea2 = 0xE234, userArea3 = 0xE4C6;
  std::vector<int> unassigned;
  for (int i = 0; i < kPairs; ++i) {
    const int lead = PairLead(i), second = PairSecond(i);
    if (InRange(lead, second, 0xAA, 0xAF, 0xA1, 0xFE)) {
      // the user-defined areas run row by row, AA..AF then F8..FE then A1..A7
    } else if (InRange(lead, second, 0xF8, 0xFE, 0xA1, 0xFE)) {
    } else if (InRange(lead, second, 0xA1, 0xA7, 0x40, 0xA0)) {
    } else {
      table[i] = Decode(cp936, PairBytes(i));
      if (table[i] == kNone) unassigned.push_back(i);
    }
  }
  for (int i = 0; i < kPairs; ++i) {
    const int lead = PairLead(i), second = PairSecond(i);
    if (InRange(lead, second, 0xAA, 0xAF, 0xA1, 0xFE)) table[i] = userArea1++;
    if (InRange(lead, second, 0xF8, 0xFE, 0xA1, 0xFE)) table[i] = userArea2++;
    if (InRange(lead, second, 0xA1, 0xA7, 0x40, 0xA0)) table[i] = userArea3++;
  }
  if (userArea1 != 0xE234 || userArea2 != 0xE4C6 || userArea3 != 0xE766) {
    Fail("the user-defined areas do not fill U+E000..U+E765");
  }
  long next = 0xE766;
  for (int i : unassigned) table[i] = next++;
  if (next != 0xE865) Fail("the unassigned pairs do not fill U+E766..U+E864");
  std::map<long, int> seen;
  for (int i = 0; i < kPairs; ++i) {
    if (table[i] == 0x20AC) Fail("a pair for the euro sign, which is byte 0x80");
    if (!seen.emplace(table[i], i).second) Fail("two 936 pairs for one code point");
  }
  return table;
}

// GB18030-2022 over glibc's table (see the file comment).
struct Gb18030 {
  std::vector<long> pairs;     // code point of each pair
  std::vector<long> fourByte;  // code point of each four-byte sequence 0..39419
};

Gb18030 Gb18030Table() {
  Iconv gb("UTF-32BE", "GB18030");
  Gb18030 t{std::vector<long>(kPairs, kNone), std::vector<long>(kFourByteBmp, kNone)};
  for (int i = 0; i < kPairs; ++i) t.pairs[i] = Decode(gb, PairBytes(i));
  for (long l = 0; l < kFourByteBmp; ++l) t.fourByte[l] = Decode(gb, FourBytes(l));

  const auto pairIndex = [](int lead, int second) {
    return (lead - 0x81) * 190 + second - 0x40 - (second > 0x7F ? 1 : 0);
  };
  const std::pair<int, long> backToPrivateUse[] = {
      {pairIndex(0xFE, 0x51), 0xE816}, {pairIndex(0xFE, 0x52), 0xE817},
      {pairIndex(0xFE, 0x53), 0xE818}, {pairIndex(0xFE, 0x6C), 0xE831},
      {pairIndex(0xFE, 0x76), 0xE83B}, {pairIndex(0xFE, 0x91), 0xE855}};
  for (const auto& [index, codePoint] : backToPrivateUse) t.pairs[index] = codePoint;

  // Four-byte sequences by their bytes, as the 2022 edition lists them.
  const std::pair<unsigned long, long> movedPrivateUse[] = {
      {0x82359037, 0xE81E}, {0x82359038, 0xE826}, {0x82359039, 0xE82B}, {0x82359130, 0xE82C},
      {0x82359131, 0xE832}, {0x82359132, 0xE843}, {0x82359133, 0xE854}, {0x82359134, 0xE864},
      {0x84318236, 0xE78D}, {0x84318237, 0xE78F}, {0x84318238, 0xE78E}, {0x84318239, 0xE790},
      {0x84318330, 0xE791}, {0x84318331, 0xE792}, {0x84318332, 0xE793}, {0x84318333, 0xE794},
      {0x84318334, 0xE795}, {0x84318335, 0xE796}};
  for (const auto& [bytes, codePoint] : movedPrivateUse) {
    const long b1 = bytes >> 24 & 0xFF, b2 = bytes >> 16 & 0xFF, b3 = bytes >> 8 & 0xFF,
               b4 = bytes & 0xFF;
    const long linear = (((b1 - 0x81) * 10 + b2 - 0x30) * 126 + b3 - 0x81) * 10 + b4 - 0x30;
    if (t.fourByte[linear] != kNone && t.fourByte[linear] != codePoint) {
      Fail("a moved private-use sequence already means something else");
    }
    t.fourByte[linear] = codePoint;
  }

  std::vector<int> uses(0x10000, 0);
  for (long c : t.pairs) {
    if (c < 0x80 || c > 0xFFFF) Fail("a GB18030 pair outside the basic plane, or unmapped");
    ++uses[c];
  }
  for (long c : t.fourByte) {
    if (c < 0x80 || c > 0xFFFF) Fail("a four-byte sequence unmapped or outside the basic plane");
    ++uses[c];
  }
  for (long c = 0x80; c <= 0xFFFF; ++c) {
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (uses[c] != (surrogate ? 0 : 1)) Fail("GB18030 is not one-to-one at a code point");
  }

  // Above the basic plane glibc must agree with the linear rule we use,
  // except for the six characters the 2022 edition gave back to it.
  Iconv fromUtf32("GB18030", "UTF-32BE");
  const long givenBack[] = {0x20087, 0x20089, 0x200CC, 0x215D7, 0x2298F, 0x241FE};
  for (long c = 0x10000; c <= 0x10FFFF; ++c) {
    if (std::find(std::begin(givenBack), std::end(givenBack), c) != std::end(givenBack)) continue;
    const std::string in{0, static_cast<char>(c >> 16), static_cast<char>(c >> 8 & 0xFF),
                         static_cast<char>(c & 0xFF)};
    std::string out;
    if (!fromUtf32.Run(in, out) || out != FourBytes(189000 + c - 0x10000)) {
      Fail("glibc leaves the linear rule above U+FFFF");
    }
  }
  return t;
}

void PrintArray(const char* declaration, const std::vector<std::string>& items, int perLine) {
  std::printf("%s = {\n", declaration);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::printf("%s%s,", i % perLine == 0 ? "    " : " ", items[i].c_str());
    if (i % perLine == static_cast<std::size_t>(perLine - 1) || i + 1 == items.size()) {
      std::printf("\n");
    }
  }
  std::printf("};\n");
}

std::string Hex(long v, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*lX", digits, v);
  return buffer;
}

void Print(const std::vector<long>& cp936, const Gb18030& gb) {
  std::printf(
      "// Generated by tools/codepage_tables.cpp from glibc's CP936 and GB18030\n"
      "// tables (see there); do not edit.\n"
      "// clang-format off\n\n");

  std::printf(
      "// The code point of every code page 936 pair, by pair number: (lead - 0x81)\n"
      "// * 190 + the second byte's place among 0x40..0x7E, 0x80..0xFE.\n");
  std::vector<std::string> items;
  for (long c : cp936) items.push_back(Hex(c, 4));
  PrintArray("constexpr std::uint16_t kCp936Pairs[kPairCount]", items, 12);

  std::printf("\n// The pairs whose GB18030 code point is not the code page 936 one.\n");
  items.clear();
  for (int i = 0; i < kPairs; ++i) {
    if (gb.pairs[i] != cp936[i])
      items.push_back("{" + Hex(i, 4) + ", " + Hex(gb.pairs[i], 4) + "}");
  }
  PrintArray("constexpr PairCodePoint kGb18030PairChanges[]", items, 4);

  std::printf(
      "\n// GB18030's four-byte sequences 0..39419 of the basic plane, as runs: from\n"
      "// `linear` on, each sequence holds the code point after the one before,\n"
      "// starting at `codePoint`, up to the next run.\n");
  items.clear();
  for (long l = 0; l < kFourByteBmp; ++l) {
    if (l == 0 || gb.fourByte[l] != gb.fourByte[l - 1] + 1) {
      items.push_back("{" + Hex(l, 4) + ", " + Hex(gb.fourByte[l], 4) + "}");
    }
  }
  PrintArray("constexpr FourByteRun kGb18030FourByteRuns[]", items, 4);
  std::printf("\n// clang-format on\n");
}

// The dump holds lines "m XX YYYY" and "m XXXX YYYY" (a byte or pair to its
// code point, 0 when refused) and "w YYYY XXXX" (a code point of the basic
// plane from U+0080 to its bytes, 0 when refused). Windows' own 0xFF <-> U+F8F5
// is left out of ours on purpose: a bare 0xFF would be read back as a lead byte.
void CheckWindows(const std::vector<long>& cp936, const char* path) {
  std::ifstream in(path);
  if (!in) Fail(std::string("cannot read ") + path);
  std::map<long, long> toBytes{{0x20AC, 0x80}};
  for (int i = 0; i < kPairs; ++i) toBytes[cp936[i]] = PairLead(i) << 8 | PairSecond(i);
  int checked = 0, differ = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    long from = 0, theirs = 0;
    fields >> kind >> std::hex >> from >> theirs;
    long ours = 0;
    if (kind == "m" && from > 0xFF) {
      const int lead = static_cast<int>(from >> 8), second = static_cast<int>(from & 0xFF);
      ours = cp936[(lead - 0x81) * 190 + second - 0x40 - (second > 0x7F ? 1 : 0)];
    } else if (kind == "m") {
      ours = from == 0x80 ? 0x20AC : 0;
    } else if (kind == "w") {
      ours = toBytes.count(from) ? toBytes[from] : 0;
    } else {
      continue;
    }
    ++checked;
    const bool expected = (kind == "m" && from == 0xFF) || (kind == "w" && from == 0xF8F5);
    if (ours != theirs && !expected) {
      if (++differ <= 40) std::fprintf(stderr, "differs: %s (ours %lX)\n", line.c_str(), ours);
    }
  }
  std::fprintf(stderr, "checked %d entries, %d differ\n", checked, differ);
  if (checked != 128 + kPairs + 0x10000 - 0x80 - 0x800 || differ > 0) std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<long> cp936 = Cp936Table();
  if (argc == 3 && std::string(argv[1]) == "--check-windows") {
    CheckWindows(cp936, argv[2]);
    return 0;
  }
  Print(cp936, Gb18030Table());
  return 0;
}
