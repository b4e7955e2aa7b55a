// Each conversion in one body, over the code page 936 conversions the
// platform gives; a lossless converter replaces these bodies, not their
// callers.
#include "text/charsets.h"

#include "text/codepage.h"

namespace vellumara {
namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

// FourByteCharacter: whether s holds at i a four-byte GB18030 character: a lead
// byte, a digit, a lead byte, a digit.
bool FourByteCharacter(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
  const auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
  return i + 3 < s.size() && lead(at(0)) && digit(at(1)) && lead(at(2)) && digit(at(3));
}

// Gb18030AsGbk: GB18030 bytes up to the first NUL, every four-byte character
// as "?": the two-byte characters are those of code page 936.
Text Gb18030AsGbk(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  Text text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (FourByteCharacter(bytes, i)) {
      text += '?';
      i += 4;
    } else if (static_cast<unsigned char>(bytes[i]) >= 0x81 && i + 1 < bytes.size()) {
      text.append(bytes, i, 2);
      i += 2;
    } else {
      text += bytes[i++];
    }
  }
  return text;
}

}  // namespace

Text PageText(std::string_view bytes, Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return Utf8ToGbk(bytes);
    case Charset::kGb18030:
      return Gb18030AsGbk(bytes);
    case Charset::kGbk:
      break;
  }
  return Text(bytes.substr(0, bytes.find('\0')));
}

Text PageText(const Bytes& bytes, Charset charset) {
  return PageText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  charset);
}

Text TextFromUtf8(std::string_view utf8) { return Utf8ToGbk(utf8); }

std::string NameBytes(std::string_view name, Charset charset) {
  if (charset == Charset::kUtf8) return GbkToUtf8(name);
  return std::string(name);
}

std::string BookPiece(std::string_view text, BookEncoding encoding) {
  switch (encoding) {
    case BookEncoding::kUtf8:
    case BookEncoding::kUtf8Bom:
      return GbkToUtf8(text);
    case BookEncoding::kGbk:
    case BookEncoding::kGb18030:
      break;
  }
  return std::string(text);
}

std::string BookBytes(std::string_view text, BookEncoding encoding) {
  if (encoding == BookEncoding::kUtf8Bom) return ConcatText(kUtf8Mark, GbkToUtf8(text));
  return BookPiece(text, encoding);
}

}  // namespace vellumara
