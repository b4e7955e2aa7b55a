/*
 * Converts between the program's GB18030 bytes and UTF-16 with ToUtf16 and FromUtf16, copying the
 * char16_t units into wchar_t, which the static_assert pins to the same size.
 */
#include "win32/wide_text.h"

#include "text/codepage.h"
#include "window/main_form.h"

namespace vellumara {

// wchar_t is UTF-16 here, as char16_t is.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring TextToWide(std::string_view text) {
  const std::u16string wide = ToUtf16(text, Charset::kGb18030);
  return std::wstring(wide.begin(), wide.end());
}

Text WideToText(std::wstring_view text) {
  return FromUtf16(std::u16string(text.begin(), text.end()), Charset::kGb18030);
}

std::wstring DisplayText(std::string_view text) {
  const ShownLine line = ShownLineOf(text);
  std::wstring shown = TextToWide(line.text);
  for (wchar_t& c : shown) {
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  // U+2026 is the ellipsis, added only when ShownLineOf cut the text.
  if (line.cut) shown += L'\x2026';
  return shown;
}

}  // namespace vellumara
