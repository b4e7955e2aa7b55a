// Each conversion in one body, over the program's own converter.
#include "text/charsets.h"

namespace vellumara {
namespace {

Charset FileCharset(BookEncoding encoding) {
  switch (encoding) {
    case BookEncoding::kGb18030:
      return Charset::kGb18030;
    case BookEncoding::kUtf8:
      return Charset::kUtf8;
    case BookEncoding::kUtf8Bom:
      return Charset::kUtf8Bom;
    case BookEncoding::kGbk:
      break;
  }
  return Charset::kGbk;
}

// PieceCharset: the charset of a piece of a book inside its file, after any
// byte-order mark.
Charset PieceCharset(BookEncoding encoding) {
  return encoding == BookEncoding::kUtf8Bom ? Charset::kUtf8 : FileCharset(encoding);
}

// About this much text goes into one piece of a book's bytes.
constexpr std::size_t kPieceText = std::size_t{1} << 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// PieceEnd: where the piece of text that starts at its beginning ends: after
// a byte below 0x30, which is never part of a longer character, so the
// piece converts as it would within the whole; the whole text when it is
// short or holds no such byte.
std::size_t PieceEnd(std::string_view text) {
  if (text.size() <= kPieceText) return text.size();
  for (std::size_t at = kPieceText; at > 0; --at) {
    if (static_cast<unsigned char>(text[at - 1]) < 0x30) return at;
  }
  for (std::size_t at = kPieceText; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < 0x30) return at + 1;
  }
  return text.size();
}

}  // namespace

Text PageText(std::string_view bytes, Charset charset) { return DecodeText(bytes, charset); }

Text PageText(const Bytes& bytes, Charset charset) { return DecodeText(bytes, charset); }

Text TextFromUtf8(std::string_view utf8) { return Utf8ToText(utf8); }

std::string NameBytes(std::string_view name, Charset charset) {
  return ConvertText(name, Charset::kGb18030, charset);
}

std::string BookPiece(std::string_view text, BookEncoding encoding) {
  return ConvertText(text, Charset::kGb18030, PieceCharset(encoding));
}

Text BookText(const Bytes& bytes, BookEncoding encoding) {
  return DecodeText(bytes, FileCharset(encoding));
}

std::string BookBytes(std::string_view text, BookEncoding encoding) {
  std::string bytes = BookPiece(text, encoding);
  if (encoding == BookEncoding::kUtf8Bom) bytes.insert(0, kByteOrderMark);
  return bytes;
}

BookPieces::BookPieces(std::string_view text, BookEncoding encoding)
    : rest_(text), encoding_(encoding) {}

BookPieces::BookPieces(std::span<const Text> texts, BookEncoding encoding)
    : next_(texts), encoding_(encoding) {}

bool BookPieces::Next(std::string_view& piece) {
  if (!started_) {
    started_ = true;
    if (encoding_ == BookEncoding::kUtf8Bom) {
      piece = kByteOrderMark;
      return true;
    }
  }
  while (rest_.empty()) {
    if (next_.empty()) return false;
    rest_ = next_.front();
    next_ = next_.subspan(1);
  }
  // What the file holds as the text does is written from the text itself:
  // a GBK book of nothing but GBK characters is never copied.
  const std::size_t same = UnchangedLength(rest_, Charset::kGb18030, PieceCharset(encoding_));
  if (same > 0) {
    piece = rest_.substr(0, same);
    rest_.remove_prefix(same);
    return true;
  }
  const std::size_t end = PieceEnd(rest_);
  piece_ = BookPiece(rest_.substr(0, end), encoding_);
  rest_.remove_prefix(end);
  piece = piece_;
  return true;
}

}  // namespace vellumara
