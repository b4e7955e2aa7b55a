// What the main window shows whatever draws it: its caption, the texts of its
// controls, the list's columns and the status bar's parts, and how much of a
// long text one line shows. Both front ends build their window from these.
//
//   for (const ListColumn& column : kListColumnsShown) AddColumn(column.title, column.width);
//   ShownLine line = ShownLineOf(cell);   // then convert line.text, add "…" if line.cut
#pragma once

#include <array>
#include <string_view>

#include "text/codepage.h"

namespace vellumara {

// The window's texts, code page 936.
inline constexpr std::string_view kCaption = "Vellumara V1.0 - Orsolen";
inline constexpr std::string_view kOperationBoxText = "\xb2\xd9\xd7\xf7\xbf\xf2";  // 操作框
inline constexpr std::string_view kNameLabelText = "\xd0\xa1\xcb\xb5\xc3\xfb:";    // 小说名:
inline constexpr std::string_view kSearchButtonText = "\xcb\xd1  \xcb\xf7";        // 搜  索
inline constexpr std::string_view kExportButtonText = "\xc9\xfa\xb3\xc9TXT";       // 生成TXT
inline constexpr std::string_view kResultBoxText = "\xcb\xd1\xcb\xf7\xbd\xe1\xb9\xfb";  // 搜索结果
inline constexpr std::string_view kHintText = "\xcc\xe1\xca\xbe:";                      // 提示:

struct ListColumn {
  std::string_view title;
  int width;  // pixels
};
// The result list's columns; the book address sits in column 0 and is never shown.
inline constexpr std::array<ListColumn, 5> kListColumnsShown = {{
    {"\xb5\xd8\xd6\xb7", 0},                    // 地址
    {"\xd0\xa1\xcb\xb5\xc3\xfb", 80},           // 小说名
    {"\xd0\xa1\xcb\xb5\xbd\xe9\xc9\xdc", 230},  // 小说介绍
    {"\xd7\xf7\xd5\xdf", 80},                   // 作者
    {"\xd7\xb4\xcc\xac", 50},                   // 状态
}};

// The status bar's part widths; -1 reaches the end of the bar.
inline constexpr std::array<int, 2> kStatusPartWidths = {50, -1};

// What one line of a control shows of a text: the bytes up to a character
// start within kMaxShownBytes, and whether the text went on. No line can show
// more, and laying out megabytes would stall the window; the control keeps
// the whole text elsewhere.
inline constexpr std::size_t kMaxShownBytes = 4096;
struct ShownLine {
  std::string_view text;
  bool cut = false;
};
[[nodiscard]] inline ShownLine ShownLineOf(std::string_view text) {
  if (text.size() <= kMaxShownBytes) return {text, false};
  std::size_t end = 0;
  for (;;) {
    const std::size_t step = CharacterLength(text, end);
    if (end + step > kMaxShownBytes) break;
    end += step;
  }
  return {text.substr(0, end), true};
}

}  // namespace vellumara
