// The Win32 main window as the user meets it: place, frame, controls, list,
// status bar and keyboard.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "win32_fixture.h"

namespace vellumara::test {
namespace {

// A rectangle as left, top, width and height, to compare and print.
struct Box {
  long left, top, width, height;
  bool operator==(const Box&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << "," << b.top << " " << b.width << "x" << b.height << "}";
  }
};
Box BoxOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}
LONG_PTR StyleOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

// A font's face and height, to compare and print.
struct FontLook {
  std::wstring face;
  long height = 0;
  bool operator==(const FontLook&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const FontLook& f) {
    return out << Utf8(f.face) << " " << f.height;
  }
};
FontLook LookOf(const LOGFONTW& font) { return {font.lfFaceName, font.lfHeight}; }
// FontOf: the look of the font a control draws with.
FontLook FontOf(HWND control) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW look{};
  if (font == nullptr || GetObjectW(font, sizeof look, &look) != sizeof look) return {};
  return LookOf(look);
}
// MessageFont: the look of the system's message font made for dpi, the font
// of dialog boxes at that setting.
FontLook MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return {};
  }
  return LookOf(metrics.lfMessageFont);
}

// The places below are the form's pixels at 96 dots per inch.
class WindowLayoutTest : public Win32WindowTest {
 protected:
  void SetUp() override {
    Win32WindowTest::SetUp();
    if (GetDpiForWindow(window_->hwnd()) != USER_DEFAULT_SCREEN_DPI)
      GTEST_SKIP() << "not at 96 dpi";
  }
};

TEST_F(WindowLayoutTest, OpensCentredWithItsFixedFrame) {
  HWND hwnd = window_->hwnd();
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - 491) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - 340) / 2;
  EXPECT_EQ(BoxOf(outer), (Box{left, top, 491, 340}));
  EXPECT_EQ(WindowText(hwnd), L"Vellumara V1.0 - Orsolen");

  // A dialog frame without a sizing border; close and minimise, no maximise.
  const LONG_PTR style = StyleOf(hwnd);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_CHILD);
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
  EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW);  // shown in the taskbar
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(WindowLayoutTest, ControlsSitWhereTheFormPutsThem) {
  struct Case {
    const char* name;
    HWND hwnd;
    const wchar_t* windowClass;
    HWND parent;
    Box place;         // in the parent's client area
    const char* text;  // nullptr: not checked
    bool visible;
    bool tabStop;
    LONG_PTR style;  // bits that must be set
  };
  MainWindow& w = *window_;
  RECT client{};
  GetClientRect(w.hwnd(), &client);
  RECT bar{};
  GetWindowRect(w.状态条1, &bar);
  const int barHeight = bar.bottom - bar.top;
  const std::vector<Case> cases = {
      {"分组框1",
       w.分组框1,
       L"Button",
       w.hwnd(),
       {8, 8, 472, 48},
       "操作框",
       true,
       false,
       BS_GROUPBOX},
      {"标签1", w.标签1, L"Static", w.分组框1, {8, 21, 40, 16}, "小说名:", true, false, 0},
      {"编辑框1", w.编辑框1, L"Edit", w.分组框1, {56, 19, 256, 20}, "", true, true, ES_AUTOHSCROLL},
      {"按钮1",
       w.按钮1,
       L"Button",
       w.分组框1,
       {322, 17, 62, 24},
       "搜  索",
       true,
       true,
       BS_CENTER | BS_VCENTER | BS_MULTILINE},
      {"按钮2",
       w.按钮2,
       L"Button",
       w.分组框1,
       {400, 16, 64, 24},
       "生成TXT",
       true,
       true,
       BS_CENTER | BS_VCENTER | BS_MULTILINE},
      {"分组框2",
       w.分组框2,
       L"Button",
       w.hwnd(),
       {8, 64, 472, 224},
       "搜索结果",
       true,
       false,
       BS_GROUPBOX},
      {"超级列表框1",
       w.超级列表框1,
       L"SysListView32",
       w.分组框2,
       {8, 16, 456, 208},
       nullptr,
       true,
       true,
       WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
      {"编辑框2",
       w.编辑框2,
       L"Edit",
       w.分组框2,
       {368, 128, 80, 72},
       "",
       false,
       true,
       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
      // docked at the bottom edge, full width
      {"状态条1",
       w.状态条1,
       L"msctls_statusbar32",
       w.hwnd(),
       {0, client.bottom - barHeight, client.right, barHeight},
       nullptr,
       true,
       false,
       CCS_BOTTOM},
  };
  // One font for every control: the system's message font, as dialog boxes have.
  const LRESULT font = SendMessageW(w.按钮1, WM_GETFONT, 0, 0);
  EXPECT_EQ(FontOf(w.按钮1), MessageFont(USER_DEFAULT_SCREEN_DPI));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.hwnd, nullptr);
    EXPECT_EQ(ClassOf(c.hwnd), c.windowClass);
    EXPECT_EQ(GetParent(c.hwnd), c.parent);
    EXPECT_EQ(BoxOf(PlaceIn(c.hwnd)), c.place);
    if (c.text != nullptr) {
      EXPECT_EQ(WindowText(c.hwnd), Wide(c.text));
    }
    EXPECT_EQ(IsWindowVisible(c.hwnd) != FALSE, c.visible);
    EXPECT_TRUE(IsWindowEnabled(c.hwnd));
    const LONG_PTR style = StyleOf(c.hwnd);
    EXPECT_EQ((style & WS_TABSTOP) != 0, c.tabStop);
    EXPECT_EQ(style & c.style, c.style);
    EXPECT_EQ(SendMessageW(c.hwnd, WM_GETFONT, 0, 0), font);
  }
  // Ordinary push buttons, so Enter presses neither; a grip would offer a
  // size the window does not have; the name box shows no password mask.
  for (HWND button : {w.按钮1, w.按钮2}) EXPECT_EQ(StyleOf(button) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_FALSE(StyleOf(w.状态条1) & SBARS_SIZEGRIP);
  EXPECT_FALSE(StyleOf(w.编辑框1) & (ES_PASSWORD | ES_READONLY | ES_MULTILINE | ES_NOHIDESEL));
  EXPECT_FALSE(StyleOf(w.编辑框2) & (WS_VSCROLL | WS_HSCROLL));
  // The group boxes hand the dialog keys on to their children.
  EXPECT_TRUE(GetWindowLongPtrW(w.分组框1, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_TRUE(GetWindowLongPtrW(w.分组框2, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // No length limit on either edit box.
  EXPECT_GE(SendMessageW(w.编辑框1, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  EXPECT_GE(SendMessageW(w.编辑框2, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(WindowLayoutTest, ListHasItsFiveColumns) {
  HWND list = window_->超级列表框1;
  const DWORD extended = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(extended & (LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_HEADERDRAGDROP |
                           LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE));
  // header buttons that can be pressed; no label editing
  EXPECT_FALSE(StyleOf(list) & (LVS_NOSORTHEADER | LVS_NOCOLUMNHEADER | LVS_EDITLABELS));

  struct Column {
    const char* title;
    int width;
  } columns[] = {{"地址", 0}, {"小说名", 80}, {"小说介绍", 230}, {"作者", 80}, {"状态", 50}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    wchar_t title[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::wstring(title), Wide(columns[i].title));
    EXPECT_EQ(column.cx, columns[i].width);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  LVCOLUMNW sixth{};
  sixth.mask = LVCF_WIDTH;
  EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNW, 5, reinterpret_cast<LPARAM>(&sixth)));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);

  // The address column's divider cannot be dragged open; the others can.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  for (UINT code : {HDN_BEGINTRACKW, HDN_DIVIDERDBLCLICKW}) {
    NMHEADERW track{};
    track.hdr.hwndFrom = header;
    track.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
    track.hdr.code = code;
    // sent where the list sends its header's notifications: to its parent
    track.iItem = 0;
    EXPECT_TRUE(SendMessageW(GetParent(list), WM_NOTIFY, track.hdr.idFrom,
                             reinterpret_cast<LPARAM>(&track)));
    track.iItem = 1;
    EXPECT_FALSE(SendMessageW(GetParent(list), WM_NOTIFY, track.hdr.idFrom,
                              reinterpret_cast<LPARAM>(&track)));
  }
}

TEST_F(WindowLayoutTest, FollowsTheDotsPerInchOfItsMonitor) {
  MainWindow& w = *window_;
  auto changeTo = [&w](UINT dpi) {
    RECT outer{};
    GetWindowRect(w.hwnd(), &outer);
    // the system suggests the outer size at the new setting
    RECT suggested{outer.left, outer.top, outer.left + MulDiv(491, dpi, 96),
                   outer.top + MulDiv(340, dpi, 96)};
    SendMessageW(w.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
  };

  // moved to a monitor at 150 %: every place and width grows with it, and the
  // font is the one the system makes for that setting, scaled once
  changeTo(144);
  EXPECT_EQ(BoxOf(PlaceIn(w.编辑框1)), (Box{84, 29, 384, 30}));
  EXPECT_EQ(BoxOf(PlaceIn(w.分组框2)), (Box{12, 96, 708, 336}));
  EXPECT_EQ(SendMessageW(w.超级列表框1, LVM_GETCOLUMNWIDTH, 2, 0), 345);
  EXPECT_EQ(SendMessageW(w.超级列表框1, LVM_GETCOLUMNWIDTH, 0, 0), 0);
  int edges[2] = {};
  SendMessageW(w.状态条1, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], 75);
  EXPECT_EQ(FontOf(w.按钮1), MessageFont(144));
  EXPECT_EQ(FontOf(w.标签1), MessageFont(144));
  EXPECT_NE(MessageFont(144), MessageFont(96));

  // and back: the form's own pixels and font again
  changeTo(96);
  EXPECT_EQ(BoxOf(PlaceIn(w.编辑框1)), (Box{56, 19, 256, 20}));
  EXPECT_EQ(SendMessageW(w.超级列表框1, LVM_GETCOLUMNWIDTH, 2, 0), 230);
  EXPECT_EQ(FontOf(w.按钮1), MessageFont(96));
  RECT outer{};
  GetWindowRect(w.hwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, 491);
  EXPECT_EQ(outer.bottom - outer.top, 340);
}

TEST_F(WindowLayoutTest, StatusBarHasTwoPartsAndTheHint) {
  HWND bar = window_->状态条1;
  int edges[4] = {};
  ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], 50);
  EXPECT_EQ(edges[1], -1);

  auto shown = [bar](int part) {
    wchar_t text[256] = {};
    const LRESULT got = SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(HIWORD(got), 0) << "the default sunken look";
    return std::wstring(text);
  };
  EXPECT_EQ(shown(0), Wide("提示:"));
  EXPECT_EQ(shown(1), L"");
  EXPECT_EQ(StatusPartText(c_.状态条1, 0), Gbk("提示:"));

  SetStatus(Gbk("搜索完成!"));
  EXPECT_EQ(shown(1), Wide("搜索完成!"));
  // an empty text clears part 1 and leaves the hint
  SetStatus("");
  EXPECT_EQ(shown(1), L"");
  EXPECT_EQ(shown(0), Wide("提示:"));
  // parts out of range change nothing
  StatusSetText(c_.状态条1, 2, "x");
  StatusSetText(c_.状态条1, -1, "x");
  EXPECT_EQ(StatusPartText(c_.状态条1, 2), "");
  EXPECT_EQ(shown(0), Wide("提示:"));
  // no progress bar until an export counts its chapters
  EXPECT_FALSE(IsWindowVisible(window_->progressBar));
}

// A long tooltip wraps its lines instead of running past the screen: each
// tooltip of the window has a width to wrap at, within the screen. (Only
// then does a tooltip break lines at all, the status bar's "\r\n" included.)
TEST_F(Win32WindowTest, TooltipsWrapWithinTheScreen) {
  const std::vector<HWND> tips = window_->Tooltips();
  const auto listTip =
      reinterpret_cast<HWND>(SendMessageW(window_->超级列表框1, LVM_GETTOOLTIPS, 0, 0));
  // the status bar's: the one with a tool for the bar's second part
  HWND barTip = nullptr;
  for (HWND tip : tips) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_->状态条1;
    tool.uId = 1;
    if (SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) barTip = tip;
  }
  ASSERT_NE(listTip, nullptr);
  ASSERT_NE(barTip, nullptr);
  EXPECT_NE(std::find(tips.begin(), tips.end(), listTip), tips.end());
  EXPECT_NE(std::find(tips.begin(), tips.end(), window_->cellTooltip), tips.end());
  const LRESULT screen = GetSystemMetrics(SM_CXSCREEN);
  for (HWND tip : {listTip, barTip, window_->cellTooltip}) {
    const LRESULT width = SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, screen);
  }
}

// --- keyboard ----------------------------------------------------------------

TEST_F(Win32WindowTest, TabVisitsTheFourTabStopsInTurn) {
  SetFocus(window_->编辑框1);
  std::vector<HWND> visited;
  for (int i = 0; i < 4; ++i) {
    PressKey(VK_TAB);
    visited.push_back(GetFocus());
  }
  EXPECT_EQ(visited, (std::vector<HWND>{window_->按钮1, window_->按钮2, window_->超级列表框1,
                                        window_->编辑框1}));
}

TEST_F(Win32WindowTest, EnterStartsNothing) {
  int clicks = 0;
  OnClicked(c_.按钮1, [&clicks] { ++clicks; });
  OnClicked(c_.按钮2, [&clicks] { ++clicks; });
  // Neither a focused button: no button is ever the default one.
  for (HWND focus : {window_->编辑框1, window_->按钮1, window_->按钮2, window_->超级列表框1}) {
    SetFocus(focus);
    PressKey(VK_RETURN);
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(IsWindow(window_->hwnd()));
}

TEST_F(Win32WindowTest, EscClosesTheWindow) {
  int closed = 0;
  window_->SetClosedHook([&closed] { ++closed; });
  SetFocus(window_->编辑框1);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(window_->hwnd(), nullptr);
}

TEST_F(Win32WindowTest, CloseBoxClosesTheWindow) {
  int closed = 0;
  window_->SetClosedHook([&closed] { ++closed; });
  HWND hwnd = window_->hwnd();
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Win32WindowTest, DisabledButtonTakesNoClick) {
  int clicks = 0;
  OnClicked(c_.按钮2, [&clicks] { ++clicks; });
  SetControlDisabled(c_.按钮2, true);
  EXPECT_TRUE(ControlDisabled(c_.按钮2));
  EXPECT_FALSE(IsWindowEnabled(window_->按钮2));
  SendMessageW(window_->按钮2, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 0);
  SetControlDisabled(c_.按钮2, false);
  EXPECT_FALSE(ControlDisabled(c_.按钮2));
  SendMessageW(window_->按钮2, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  // The other button is bound to nothing: clicking it does nothing.
  SendMessageW(window_->按钮1, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vellumara::test
