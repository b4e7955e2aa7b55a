// What the main window shows whatever draws it: its caption, its size and
// the place of every control, the texts of its controls, the list's columns
// and the status bar's parts, and how much of a long text one line shows. Both
// front ends build their window from these.
//
//   const ControlPlace& place = kFormPlaces.编辑框1;
//   edit->setGeometry(place.left, place.top, place.width, place.height);
//   for (const ListColumn& column : kListColumnsShown) AddColumn(column.title, column.width);
//   ShownLine line = ShownLineOf(cell);   // then convert line.text, add "…" if line.cut
//   for (std::string_view line : TipLines(tip)) AddTipLine(ShownLineOf(line));
//
// Sizes and places are pixels at 96 dots per inch; a front end at another
// setting scales each figure by its dots per inch / 96.
#pragma once

#include <array>
#include <string_view>
#include <vector>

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

// The window's outer size, frame and caption included, at 96 dots per inch;
// what is left inside the frame is the client area the controls sit in.
inline constexpr int kWindowOuterWidth = 491;
inline constexpr int kWindowOuterHeight = 340;

// Where a control sits: left, top, width and height in its parent's client
// area. The group boxes are parents; the controls inside them are placed
// relative to them.
struct ControlPlace {
  int left, top, width, height;
};
struct FormPlaces {
  ControlPlace 分组框1;      // group box, in the window
  ControlPlace 标签1;        // label "小说名:", in 分组框1
  ControlPlace 编辑框1;      // the name box, in 分组框1
  ControlPlace 按钮1;        // "搜  索", in 分组框1
  ControlPlace 按钮2;        // "生成TXT", in 分组框1
  ControlPlace 分组框2;      // group box, in the window
  ControlPlace 超级列表框1;  // the result list, in 分组框2
  ControlPlace 编辑框2;      // the hidden book buffer, in 分组框2, under the list
};
inline constexpr FormPlaces kFormPlaces = {
    .分组框1 = {8, 8, 472, 48},
    .标签1 = {8, 21, 40, 16},
    .编辑框1 = {56, 19, 256, 20},
    .按钮1 = {322, 17, 62, 24},
    .按钮2 = {400, 16, 64, 24},
    .分组框2 = {8, 64, 472, 224},
    .超级列表框1 = {8, 16, 456, 208},
    .编辑框2 = {368, 128, 80, 72},
};
// The status bar 状态条1 spans the bottom edge of the window's client area,
// whatever its width; this high where the window system leaves it to us.
inline constexpr int kStatusBarHeight = 20;
// How wide a tooltip may grow before it breaks its lines, unless the screen is
// narrower: a long path or introduction never runs past the screen.
inline constexpr int kTipMaxWidth = 480;
// The progress bar at the right end of the status bar's last part, shown
// while an export counts its chapters.
inline constexpr int kProgressWidth = 120;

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

// TipLines: the lines of a tip, split at each LF; a tooltip shows each as one
// line of a control does. An empty tip has none.
[[nodiscard]] inline std::vector<std::string_view> TipLines(std::string_view tip) {
  std::vector<std::string_view> lines;
  if (tip.empty()) return lines;
  for (;;) {
    const std::size_t end = tip.find('\n');
    lines.push_back(tip.substr(0, end));
    if (end == std::string_view::npos) return lines;
    tip.remove_prefix(end + 1);
  }
}

}  // namespace vellumara
