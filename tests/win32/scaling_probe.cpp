// Test program: opens the main window at the system's dots per inch, as the
// program does, and measures whether each fixed text fits its control in the
// control's font. Run by the scaling test once per setting, since the system
// reads its setting when a program starts.
//
//   vellumara_win32_scaling_probe <report file> [<screenshot.bmp>]
//
// The report, in UTF-8, one line each:
//   dpi <the window's dots per inch>
//   font <face> <height>
//   <control> fits|cut <text width>x<text height> in <room width>x<room height>
// Status 0 once the report is written, whatever it says; 2 when the window
// cannot be made or the report cannot be written.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "win32/startup.h"
#include "win32/win_handle.h"
#include "win32/window_ops_win32.h"

namespace {

using namespace vellumara;

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// TextSize: text's extent in the font control draws with.
SIZE TextSize(HWND control, const std::wstring& text) {
  SIZE size{};
  WindowDc dc(control);
  if (!dc) return size;
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? SelectObject(dc.get(), font) : nullptr;
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  if (old != nullptr) SelectObject(dc.get(), old);
  return size;
}

struct Measure {
  std::string name;
  SIZE text;
  SIZE room;
};

std::string Line(const Measure& m) {
  const bool fits = m.text.cx <= m.room.cx && m.text.cy <= m.room.cy;
  return m.name + (fits ? " fits " : " cut ") + std::to_string(m.text.cx) + "x" +
         std::to_string(m.text.cy) + " in " + std::to_string(m.room.cx) + "x" +
         std::to_string(m.room.cy);
}

SIZE ClientSize(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return {client.right, client.bottom};
}

// TopOfChildren: how far down the first child of a group box starts, the room
// its title has above them.
LONG TopOfChildren(HWND box) {
  LONG top = ClientSize(box).cy;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
    top = std::min(top, place.top);
  }
  return top;
}

std::vector<Measure> MeasureTexts(const MainWindow& window, UINT dpi) {
  const auto scaled = [dpi](int length) {
    return MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  };
  // A push button draws its text inside its edge and its focus rectangle; a
  // group box's title sits indented in the top edge of its frame.
  const int buttonInset = GetSystemMetricsForDpi(SM_CXEDGE, dpi) + 1;
  const int titleIndent = scaled(8);
  std::vector<Measure> measures;
  measures.push_back(
      {"标签1", TextSize(window.标签1, TextOf(window.标签1)), ClientSize(window.标签1)});
  for (const auto& [name, button] : {std::pair{"按钮1", window.按钮1}, {"按钮2", window.按钮2}}) {
    const SIZE client = ClientSize(button);
    measures.push_back({name,
                        TextSize(button, TextOf(button)),
                        {client.cx - 2 * buttonInset, client.cy - 2 * buttonInset}});
  }
  for (const auto& [name, box] :
       {std::pair{"分组框1", window.分组框1}, {"分组框2", window.分组框2}}) {
    measures.push_back({name,
                        TextSize(box, TextOf(box)),
                        {ClientSize(box).cx - 2 * titleIndent, TopOfChildren(box)}});
  }
  // The hint in the status bar's first part.
  wchar_t hint[64] = {};
  SendMessageW(window.状态条1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(hint));
  RECT part{};
  SendMessageW(window.状态条1, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  measures.push_back({"状态条1",
                      TextSize(window.状态条1, hint),
                      {part.right - part.left - 2 * buttonInset, part.bottom - part.top}});
  return measures;
}

// SaveScreenshot: the window as the screen shows it, as a 24-bit BMP file.
bool SaveScreenshot(HWND hwnd, const wchar_t* path) {
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  WindowDc screen(nullptr);
  if (!screen || width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const std::unique_ptr<std::remove_pointer_t<HBITMAP>, decltype(&DeleteObject)> bitmap(
      CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0), &DeleteObject);
  const HDC memory = CreateCompatibleDC(screen.get());
  if (!bitmap || memory == nullptr) return false;
  HGDIOBJ old = SelectObject(memory, bitmap.get());
  const bool copied =
      BitBlt(memory, 0, 0, width, height, screen.get(), outer.left, outer.top, SRCCOPY) != 0;
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  if (!copied) return false;
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), imageBytes);
  return static_cast<bool>(out);
}

// Settle: runs the window's messages for a while, so it is laid out and drawn.
void Settle() {
  const ULONGLONG until = GetTickCount64() + 500;
  while (GetTickCount64() < until) {
    PumpWindowMessages();
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (!PrepareWindowThread()) return 2;
  MainWindow window;
  if (!window.Create()) return 2;
  window.Show();
  Settle();

  const UINT dpi = GetDpiForWindow(window.hwnd());
  std::string report = "dpi " + std::to_string(dpi) + "\n";
  LOGFONTW look{};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window.按钮1, WM_GETFONT, 0, 0));
  if (GetObjectW(font, sizeof look, &look) == sizeof look) {
    report += "font " + Utf8(look.lfFaceName) + " " + std::to_string(look.lfHeight) + "\n";
  }
  for (const Measure& m : MeasureTexts(window, dpi)) report += Line(m) + "\n";

  if (argc >= 3 && !SaveScreenshot(window.hwnd(), argv[2])) report += "no screenshot\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << report;
  return out ? 0 : 2;
}
