// Dumps the system's code page 936 conversion, for tools/codepage_tables.cpp
// --check-windows to compare with the program's own tables:
//
//   x86_64-w64-mingw32-g++ -O2 -static -o /tmp/dump.exe tools/codepage_dump_win32.cpp
//   wine /tmp/dump.exe > /tmp/dump.txt
//
// Lines: "m XX YYYY" and "m XXXX YYYY" (byte 0x80..0xFF or pair to its code
// point, 0 when refused), "w YYYY XXXX" (a code point of the basic plane from
// U+0080, surrogates aside, to its bytes, 0 when refused or only a look-alike).
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kCodePage = 936;

unsigned ToCodePoint(const char* bytes, int length) {
  wchar_t wide[4];
  const int units = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
  return units == 1 ? static_cast<unsigned>(wide[0]) : 0;
}

unsigned ToBytes(wchar_t c) {
  char bytes[8];
  BOOL usedDefault = FALSE;
  const int n =
      WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, 8, nullptr, &usedDefault);
  if (usedDefault || n < 1 || n > 2) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  return n == 1 ? u[0] : static_cast<unsigned>(u[0]) << 8 | u[1];
}

}  // namespace

int main() {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char one = static_cast<char>(b);
    std::printf("m %02X %04X\n", b, ToCodePoint(&one, 1));
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int second = 0x40; second <= 0xFE; ++second) {
      if (second == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
      std::printf("m %02X%02X %04X\n", lead, second, ToCodePoint(pair, 2));
    }
  }
  for (unsigned c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::printf("w %04X %04X\n", c, ToBytes(static_cast<wchar_t>(c)));
  }
  return 0;
}
