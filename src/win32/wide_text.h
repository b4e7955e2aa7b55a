// Code page 936 text to and from the UTF-16 the window system speaks, so the
// window shows Chinese on a Windows of any system code page.
//
//   SetWindowTextW(label, GbkToWide("\xd0\xa1\xcb\xb5\xc3\xfb:").c_str());  // 小说名:
//   Text name = WideToGbk(typed);          // what the name box holds, as 936
//   ListSetCellShown(DisplayText(cell));   // one line, cut short for display
//
// None of these fail: what cannot be converted comes out as '?', by the
// rules of text/codepage.h.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace vellumara {

// GbkToWide: the code page 936 bytes as UTF-16. An invalid or cut double-byte
// character comes out as '?'.
[[nodiscard]] std::wstring GbkToWide(std::string_view text);

// WideToGbk: UTF-16 as code page 936 bytes. Every character 936 lacks becomes
// one '?' (a character outside the basic plane too, and a lone surrogate);
// none is replaced by a look-alike. NUL ends the text, as Text holds none.
[[nodiscard]] Text WideToGbk(std::wstring_view text);

// DisplayText: how a byte text is shown in a one-line control: UTF-16, line
// breaks and tabs as spaces, cut after 4096 bytes (at a character start) with
// an ellipsis, since no line shows more and laying out megabytes would stall
// the window. The bytes themselves are kept elsewhere.
[[nodiscard]] std::wstring DisplayText(std::string_view text);

}  // namespace vellumara
