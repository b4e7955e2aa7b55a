// The one place where text crosses between the program's own text and the
// bytes of the outside world: pages and replies as they arrive, the typed
// name as the search address carries it, a site file's values, and the book
// as its file holds it. Every such conversion goes through one routine here.
//
//   Text page = PageText(reply.body, Charset::kUtf8);
//   std::string file = BookBytes(book, BookEncoding::kUtf8Bom);
//
// The program's own text is GB18030 (text/codepage.h): every character comes
// in whole; only a code page 936 book or name writes "?" for one that 936
// lacks. None of these routines fails.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/codepage.h"
#include "text/text.h"

namespace vellumara {

// The charset of bytes that arrive (pages, replies, the typed name's bytes)
// is a Charset of text/codepage.h: kGbk, kGb18030 or kUtf8.

// The encoding of a written book.
enum class BookEncoding { kGbk, kGb18030, kUtf8, kUtf8Bom };

// PageText: bytes in charset as the program's text, up to the first NUL;
// "?" for bytes that hold no character.
[[nodiscard]] Text PageText(const Bytes& bytes, Charset charset);
[[nodiscard]] Text PageText(std::string_view bytes, Charset charset);

// TextFromUtf8: UTF-8 written by a person (a site file's value, a path) as
// the program's text.
[[nodiscard]] Text TextFromUtf8(std::string_view utf8);

// NameBytes: the typed name as bytes in charset, before percent-encoding.
[[nodiscard]] std::string NameBytes(std::string_view name, Charset charset);

// BookBytes: the book's text as its file holds it: a UTF-8 file with a
// byte-order mark when asked for; code page 936 and GB18030 as they are.
[[nodiscard]] std::string BookBytes(std::string_view text, BookEncoding encoding);

// BookText: a book file's bytes read back as the program's text: the
// reverse of BookBytes (a UTF-8 byte-order mark dropped, whichever UTF-8
// encoding is given).
[[nodiscard]] Text BookText(const Bytes& bytes, BookEncoding encoding);

// BookPiece: part of a book as the file holds it, never with a byte-order
// mark: what to look for inside a written file.
[[nodiscard]] std::string BookPiece(std::string_view text, BookEncoding encoding);

// BookPieces: BookBytes a piece at a time, so that a long book need not be
// in memory twice, as text and as bytes:
//
//   BookPieces pieces(text, BookEncoding::kGbk);
//   for (std::string_view piece; pieces.Next(piece);) Write(piece);
//
// The pieces together are BookBytes(text, encoding), byte for byte. A book
// held in several texts, each of whole characters, gives the pieces of the
// texts joined: BookBytes of the whole, one byte-order mark.
class BookPieces {
 public:
  // text (texts) must outlive the pieces.
  BookPieces(std::string_view text, BookEncoding encoding);
  BookPieces(std::span<const Text> texts, BookEncoding encoding);
  // Next: the next piece of bytes, valid until the next call; false once the
  // whole book has been given.
  bool Next(std::string_view& piece);

 private:
  std::string_view rest_;
  std::span<const Text> next_;  // the texts after rest_
  BookEncoding encoding_;
  bool started_ = false;
  std::string piece_;
};

}  // namespace vellumara
