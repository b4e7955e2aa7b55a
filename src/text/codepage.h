// The program's own conversion between the encodings it reads and writes:
// code page 936 (GBK), GB18030, UTF-8 and UTF-16. One set of tables serves
// every platform, so the same input gives the same bytes everywhere.
//
//   Text page = DecodeText(body, Charset::kUtf8);        // a page as it arrives
//   Bytes book = EncodeText(buffer, Charset::kGbk);      // a book as it is written
//   std::string shown = TextToUtf8(cell);                // what a window shows
//
// The program's text is GB18030. Every code page 936 character has the same
// bytes there, but for the euro sign: byte 0x80 in 936, A2 E3 in GB18030 (a
// bare 0x80 in the program's text is read as the euro sign all the same).
// GB18030 holds every Unicode character; its four-byte characters have 0x30..
// 0x39 as second and fourth byte, so the text routines still step over them
// two bytes at a time and a marker of ASCII and 936 characters never matches
// inside one.
//
// Nothing here fails: what cannot be read or written becomes '?':
//  - a character the target lacks: one '?' (code page 936 lacks every
//    character outside its table, U+F8F5 and the tag characters included);
//  - bad UTF-8: one '?' per byte that begins no well-formed character (no
//    overlong forms, no surrogates, nothing above U+10FFFF);
//  - bad 936 or GB18030: a byte 0x81..0xFF and a byte 0x40..0xFE after it
//    are taken together, as the text routines take them, and are one '?' when
//    they hold no character (0xFF first or 0x7F second); so is a four-byte
//    sequence that holds none. Before any other byte, a byte 0x81..0xFF is
//    one '?' and the byte after it is read again (a line break after a cut
//    character survives);
//  - UTF-16: one '?' per lone surrogate.
// Code page 936 is Windows' own: its user-defined areas (AAA1..AFFE,
// F8A1..FEFE, A140..A7A0) and its other unassigned pairs are the private-use
// characters U+E000..U+E864, both ways.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace vellumara {

// The encodings of pages, replies and books. kUtf8Bom reads as kUtf8 and
// writes UTF-8 after the byte-order mark EF BB BF.
enum class Charset { kGbk, kGb18030, kUtf8, kUtf8Bom };

// DecodeText: bytes in charset as the program's text. UTF-8 input loses a
// leading byte-order mark; the result ends before the first NUL byte of the
// input, as BytesToText does.
[[nodiscard]] Text DecodeText(std::string_view bytes, Charset charset);
[[nodiscard]] Text DecodeText(const Bytes& bytes, Charset charset);

// EncodeText: the program's text in charset, ready for a file.
[[nodiscard]] Bytes EncodeText(std::string_view text, Charset charset);

// ConvertText: bytes in one charset as bytes in another, nothing else done
// (no NUL cut, no byte-order mark read or written).
[[nodiscard]] std::string ConvertText(std::string_view bytes, Charset from, Charset to);

// UnchangedLength: the length of a start of bytes that ConvertText(bytes,
// from, to) gives as it is, ending where a character ends: its ASCII and,
// between code page 936 and GB18030, the pairs that come out as they went in
// (a four-byte character ends it). A text that needs no change need not be
// copied to be written.
[[nodiscard]] std::size_t UnchangedLength(std::string_view bytes, Charset from, Charset to);

// TextToUtf8, Utf8ToText: the program's text as UTF-8 and back, for a window
// that speaks UTF-8. Utf8ToText ends at the first NUL, as Text holds none.
[[nodiscard]] std::string TextToUtf8(std::string_view text);
[[nodiscard]] Text Utf8ToText(std::string_view utf8);

// ToUtf16, FromUtf16: bytes in charset as UTF-16 and back, for a window that
// speaks UTF-16. FromUtf16 ends at the first NUL.
[[nodiscard]] std::u16string ToUtf16(std::string_view bytes, Charset charset);
[[nodiscard]] std::string FromUtf16(std::u16string_view text, Charset charset);

// CharacterLength: how many bytes of text, from byte at, one character of the
// program's text takes: 4 for a GB18030 four-byte character, 2 for a byte
// 0x80..0xFF with a byte after it, 1 otherwise (and 0 at the end). For cuts
// that must not split a character: a file name, a line a window shows.
[[nodiscard]] std::size_t CharacterLength(std::string_view text, std::size_t at);

// Utf8CharacterLength: the length of the well-formed UTF-8 character at byte
// at of bytes (no overlong forms, no surrogates, nothing above U+10FFFF), or 0
// when the bytes there are none (or at is past the end).
[[nodiscard]] std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at);

// Utf8ToGbk: UTF-8 as code page 936 text, ending before the first NUL byte.
[[nodiscard]] Text Utf8ToGbk(const Bytes& data);
[[nodiscard]] Text Utf8ToGbk(std::string_view data);

// GbkToUtf8: code page 936 bytes as UTF-8.
[[nodiscard]] std::string GbkToUtf8(std::string_view text);

}  // namespace vellumara
