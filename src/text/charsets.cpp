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

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

Text PageText(std::string_view bytes, Charset charset) { return DecodeText(bytes, charset); }

Text PageText(const Bytes& bytes, Charset charset) { return DecodeText(bytes, charset); }

Text TextFromUtf8(std::string_view utf8) { return Utf8ToText(utf8); }

std::string NameBytes(std::string_view name, Charset charset) {
  return ConvertText(name, Charset::kGb18030, charset);
}

std::string BookPiece(std::string_view text, BookEncoding encoding) {
  // the piece sits inside the file: no byte-order mark before it
  const Charset charset =
      encoding == BookEncoding::kUtf8Bom ? Charset::kUtf8 : FileCharset(encoding);
  return AsString(EncodeText(text, charset));
}

std::string BookBytes(std::string_view text, BookEncoding encoding) {
  return AsString(EncodeText(text, FileCharset(encoding)));
}

}  // namespace vellumara
