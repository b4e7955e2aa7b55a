// The program's text (GB18030) to and from the UTF-16 the window system
// speaks, so the window shows every character on a Windows of any system code
// page.
//
//   SetWindowTextW(label, TextToWide("\xd0\xa1\xcb\xb5\xc3\xfb:").c_str());  // 小说名:
//   Text name = WideToText(typed);         // what the name box holds
//   ListSetCellShown(DisplayText(cell));   // one line, cut short for display
//
// None of these fail: what cannot be converted comes out as '?', by the
// rules of text/codepage.h.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace vellumara {

// TextToWide: the program's text as UTF-16. An invalid or cut character comes
// out as '?'.
[[nodiscard]] std::wstring TextToWide(std::string_view text);

// WideToText: UTF-16 as the program's text. Every character is kept, those
// outside the basic plane too; a lone surrogate becomes one '?'. NUL ends the
// text, as Text holds none.
[[nodiscard]] Text WideToText(std::wstring_view text);

// DisplayText: how a byte text is shown in a one-line control: UTF-16, line
// breaks and tabs as spaces, cut after 4096 bytes (at a character start) with
// an ellipsis, since no line shows more and laying out megabytes would stall
// the window. The bytes themselves are kept elsewhere.
[[nodiscard]] std::wstring DisplayText(std::string_view text);

}  // namespace vellumara
