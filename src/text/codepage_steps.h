// The byte-level rules both code page conversions share, so that every
// platform turns the same bad input into the same '?': where a well-formed
// UTF-8 or code page 936 character ends, and how many bytes one '?' stands for
// where nothing well-formed begins.
//
//   std::size_t n = internal::Utf8CharLength(p, left);   // 0: not a character
//   if (n == 0) { out += '?'; p += internal::Utf8SkipLength(p, left); }
//
// Private to the code page conversions; p points at `left` >= 1 bytes.
#pragma once

#include <cstddef>

namespace vellumara::internal {

// Utf8CharLength: length of the well-formed UTF-8 character at p (no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when the bytes there are
// not one.
[[nodiscard]] inline std::size_t Utf8CharLength(const unsigned char* p, std::size_t left) {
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

// Utf8SkipLength: how many input bytes one '?' stands for at p: a whole
// character that code page 936 lacks, or one byte of bad UTF-8.
[[nodiscard]] inline std::size_t Utf8SkipLength(const unsigned char* p, std::size_t left) {
  const std::size_t n = Utf8CharLength(p, left);
  return n > 0 ? n : 1;
}

// GbkCharLength: length of the code page 936 unit at p that may be a
// character: 1 for ASCII and 0x80 (the euro sign), 2 for a lead byte
// 0x81..0xFE before a second byte 0x40..0xFE other than 0x7F; 0 otherwise.
// Whether the code page defines the pair is the converter's to say.
[[nodiscard]] inline std::size_t GbkCharLength(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b <= 0x80) return 1;
  if (b == 0xFF || left < 2) return 0;
  const unsigned char second = p[1];
  return second >= 0x40 && second <= 0xFE && second != 0x7F ? 2 : 0;
}

// GbkSkipLength: how many input bytes one '?' stands for at p. A byte from
// 0x80 up with a byte of the second-byte range after it is one (unmapped)
// character; a lead byte before anything else is cut short, and the byte
// after it is kept so a line break survives.
[[nodiscard]] inline std::size_t GbkSkipLength(const unsigned char* p, std::size_t left) {
  if (p[0] >= 0x80 && left >= 2 && p[1] >= 0x40 && p[1] <= 0xFE) return 2;
  return 1;
}

}  // namespace vellumara::internal
