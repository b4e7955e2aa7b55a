#include "win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>

#include "win32/control.h"
#include "win32/resource.h"
#include "win32/wide_text.h"

namespace vellumara {

namespace {

constexpr wchar_t kWindowClass[] = L"VellumaraMainWindow";
// The status bar's parts by their right edges; -1 reaches the end of the bar.
constexpr std::array<int, kStatusParts> PartEdges() {
  std::array<int, kStatusParts> edges{};
  int right = 0;
  for (int i = 0; i < kStatusParts; ++i) {
    const int width = kStatusPartWidths[static_cast<std::size_t>(i)];
    right = width < 0 ? -1 : right + width;
    edges[static_cast<std::size_t>(i)] = right;
  }
  return edges;
}
constexpr std::array<int, kStatusParts> kPartEdges = PartEdges();
static_assert(kListColumns == static_cast<int>(kListColumnsShown.size()));
static_assert(kStatusParts == static_cast<int>(kStatusPartWidths.size()));

// Child ids. None may be IDOK or IDCANCEL: the dialog keys send those.
enum ControlId : int {
  kIdGroup1 = 101,
  kIdLabel1,
  kIdEdit1,
  kIdButton1,
  kIdButton2,
  kIdGroup2,
  kIdList1,
  kIdEdit2,
  kIdStatus1,
  kIdProgress,
};

// Each control beside its place in the form.
struct Place {
  HWND MainWindow::*control;
  ControlPlace FormPlaces::*place;
};
constexpr Place kPlaces[] = {
    {&MainWindow::分组框1, &FormPlaces::分组框1},
    {&MainWindow::标签1, &FormPlaces::标签1},
    {&MainWindow::编辑框1, &FormPlaces::编辑框1},
    {&MainWindow::按钮1, &FormPlaces::按钮1},
    {&MainWindow::按钮2, &FormPlaces::按钮2},
    {&MainWindow::分组框2, &FormPlaces::分组框2},
    {&MainWindow::超级列表框1, &FormPlaces::超级列表框1},
    {&MainWindow::编辑框2, &FormPlaces::编辑框2},
};

MainWindow* registered = nullptr;  // window's thread only
ATOM windowClass = 0;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// AppIcon: the program's icon at the given size; the system's when the
// program carries none (a test program).
HICON AppIcon(int size) {
  auto icon = static_cast<HICON>(
      LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_VELLUMARA), IMAGE_ICON, size, size, LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// A fixed dialog frame (no sizing border), a minimise box and no maximise box.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// FrameSize: how much the frame and caption add to the client area at dpi.
SIZE FrameSize(UINT dpi) {
  RECT frame{};
  if (!AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi)) return {};
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// OuterSize: the window's outer size at dpi. The form's outer size holds at
// 96 dots per inch; elsewhere the client area it leaves is scaled and the
// frame is the system's at dpi, which does not grow in step.
SIZE OuterSize(UINT dpi) {
  const SIZE frame96 = FrameSize(USER_DEFAULT_SCREEN_DPI);
  const SIZE frame = FrameSize(dpi);
  const auto scaled = [dpi](LONG length) {
    return MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  };
  return {scaled(kWindowOuterWidth - frame96.cx) + frame.cx,
          scaled(kWindowOuterHeight - frame96.cy) + frame.cy};
}

// MessageFont: the system's message font made for dpi, the font of dialog
// boxes at that setting; empty when the system gives none.
UniqueFont MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return UniqueFont();
  }
  return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

bool RegisterWindowClass(WNDPROC procedure) {
  if (windowClass != 0) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = Instance();
  wc.hIcon = AppIcon(GetSystemMetrics(SM_CXICON));
  wc.hIconSm = AppIcon(GetSystemMetrics(SM_CXSMICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kWindowClass;
  windowClass = RegisterClassExW(&wc);
  return windowClass != 0;
}

}  // namespace

Win32Control* Win32Control::New(Kind kind, HWND hwnd, MainWindow* window) {
  static std::deque<std::unique_ptr<Win32Control>> handles;
  handles.push_back(std::unique_ptr<Win32Control>(new Win32Control(kind, hwnd, window)));
  return handles.back().get();
}

MainWindow::~MainWindow() {
  closedHook_ = nullptr;
  window_.reset();
}

MainWindow* MainWindow::Registered() { return registered; }

bool MainWindow::IsMainWindow(HWND hwnd) {
  return hwnd != nullptr && windowClass != 0 &&
         static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM)) == windowClass;
}

bool MainWindow::Create() {
  if (window_ || !RegisterWindowClass(&MainWindow::WindowProc)) return false;
  dpi_ = GetDpiForSystem();
  const SIZE outer = OuterSize(dpi_);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
  // WM_NCCREATE hands the window to window_ before this returns.
  if (CreateWindowExW(0, kWindowClass, TextToWide(kCaption).c_str(), kWindowStyle, left, top,
                      outer.cx, outer.cy, nullptr, nullptr, Instance(), this) == nullptr) {
    return false;
  }
  // The window may have landed on a monitor of another setting than the
  // system's: its outer size follows the window's own.
  if (const UINT windowDpi = GetDpiForWindow(hwnd()); windowDpi != 0 && windowDpi != dpi_) {
    dpi_ = windowDpi;
    const SIZE resized = OuterSize(dpi_);
    SetWindowPos(hwnd(), nullptr, 0, 0, resized.cx, resized.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!CreateControls()) {
    closedHook_ = nullptr;
    window_.reset();
    return false;
  }
  registered = this;
  return true;
}

void MainWindow::Show() {
  if (!window_) return;
  ShowWindow(hwnd(), SW_SHOWNORMAL);
  UpdateWindow(hwnd());
  SetForegroundWindow(hwnd());
  SetFocus(编辑框1);
}

HWND MainWindow::Child(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
                       HWND parent, int id) {
  return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

bool MainWindow::CreateControls() {
  // Children are made in tab order: each new one goes below its older
  // siblings, and the dialog keys visit them from the top down. The group
  // boxes pass the keys on into their children.
  constexpr DWORD kGroupBox = WS_VISIBLE | BS_GROUPBOX;
  constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_LEFT;
  constexpr DWORD kButton =
      WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;

  分组框1 = Child(L"BUTTON", TextToWide(kOperationBoxText).c_str(), kGroupBox, WS_EX_CONTROLPARENT,
                  hwnd(), kIdGroup1);
  if (分组框1 == nullptr ||
      !SetWindowSubclass(分组框1, GroupBoxProc, kIdGroup1, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  // Should a font ever be too wide for it, the label loses the end of its
  // last character rather than wrapping "小说名:" into a second line out of sight.
  标签1 = Child(L"STATIC", TextToWide(kNameLabelText).c_str(), WS_VISIBLE | SS_LEFTNOWORDWRAP, 0,
                分组框1, kIdLabel1);
  编辑框1 = Child(L"EDIT", L"", WS_VISIBLE | kEdit | ES_AUTOHSCROLL, 0, 分组框1, kIdEdit1);
  按钮1 = Child(L"BUTTON", TextToWide(kSearchButtonText).c_str(), kButton, 0, 分组框1, kIdButton1);
  按钮2 = Child(L"BUTTON", TextToWide(kExportButtonText).c_str(), kButton, 0, 分组框1, kIdButton2);
  分组框2 = Child(L"BUTTON", TextToWide(kResultBoxText).c_str(), kGroupBox, WS_EX_CONTROLPARENT,
                  hwnd(), kIdGroup2);
  if (标签1 == nullptr || 编辑框1 == nullptr || 按钮1 == nullptr || 按钮2 == nullptr ||
      分组框2 == nullptr ||
      !SetWindowSubclass(分组框2, GroupBoxProc, kIdGroup2, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  if (!CreateList() || !CreateCellTooltip()) return false;
  // Made after the list, so it lies under it; never shown.
  编辑框2 = Child(L"EDIT", L"", kEdit | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 分组框2,
                  kIdEdit2);
  if (编辑框2 == nullptr || !CreateStatusBar()) return false;
  // No length limit: 0 sets the system maximum.
  SendMessageW(编辑框1, EM_SETLIMITTEXT, 0, 0);
  SendMessageW(编辑框2, EM_SETLIMITTEXT, 0, 0);

  ApplyFont();
  PlaceControls();
  LimitTipWidths();

  controls_.编辑框1 = Win32Control::New(Win32Control::Kind::kNameBox, 编辑框1, this);
  controls_.按钮1 = Win32Control::New(Win32Control::Kind::kButton, 按钮1, this);
  controls_.按钮2 = Win32Control::New(Win32Control::Kind::kButton, 按钮2, this);
  controls_.超级列表框1 = Win32Control::New(Win32Control::Kind::kList, 超级列表框1, this);
  controls_.编辑框2 = Win32Control::New(Win32Control::Kind::kBookBuffer, 编辑框2, this);
  controls_.状态条1 = Win32Control::New(Win32Control::Kind::kStatusBar, 状态条1, this);
  return true;
}

bool MainWindow::CreateList() {
  超级列表框1 =
      Child(WC_LISTVIEWW, L"",
            WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
            分组框2, kIdList1);
  if (超级列表框1 == nullptr) return false;
  // A cell cut at its column's edge unfolds when the pointer rests on it.
  SendMessageW(超级列表框1, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP,
               LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  for (int i = 0; i < kListColumns; ++i) {
    std::wstring title = TextToWide(kListColumnsShown[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = Scaled(kListColumnsShown[i].width);
    column.pszText = title.data();
    column.iSubItem = i;
    if (SendMessageW(超级列表框1, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)) != i) {
      return false;
    }
  }
  return true;
}

bool MainWindow::CreateCellTooltip() {
  // The list's own tooltip has one tip per row at most, and shows a cut
  // cell's text: the cells' tips get a tooltip of their own, owned by the
  // window. No prefix: a title keeps its "&" and its tabs.
  cellTooltip =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr, Instance(), nullptr);
  if (cellTooltip == nullptr) return false;
  // One tool, the whole list; its text is asked for when the tip is shown,
  // for the cell under the pointer then.
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = 超级列表框1;
  tool.uId = reinterpret_cast<UINT_PTR>(超级列表框1);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  return SendMessageW(cellTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) &&
         SetWindowSubclass(超级列表框1, ListProc, kIdList1, reinterpret_cast<DWORD_PTR>(this));
}

bool MainWindow::CreateStatusBar() {
  // Docked at the bottom, no size grip: the window cannot be resized.
  // With tooltips, a part too narrow for its text shows it whole on hover.
  状态条1 =
      Child(STATUSCLASSNAMEW, L"", WS_VISIBLE | CCS_BOTTOM | SBARS_TOOLTIPS, 0, hwnd(), kIdStatus1);
  if (状态条1 == nullptr) return false;
  progressBar = Child(PROGRESS_CLASSW, L"", PBS_SMOOTH, 0, 状态条1, kIdProgress);
  if (progressBar == nullptr || !SetWindowSubclass(progressBar, ProgressBarProc, kIdProgress, 0)) {
    return false;
  }
  SetPartText(0, Text(kHintText));
  return true;
}

int MainWindow::Scaled(int length) const {
  return MulDiv(length, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

void MainWindow::ApplyFont() {
  // Made for the window's dots per inch, so it is scaled once, by the system;
  // the system's GUI font should the message font be missing.
  UniqueFont font = MessageFont(dpi_);
  const HFONT shown = font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  EnumChildWindows(
      hwnd(),
      [](HWND child, LPARAM font) -> BOOL {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(shown));
  // Only now is the old font no longer in use.
  font_ = std::move(font);
}

void MainWindow::LimitTipWidths() {
  int width = Scaled(kTipMaxWidth);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) {
    width = std::min(width, static_cast<int>(monitor.rcWork.right - monitor.rcWork.left) / 2);
  }
  for (HWND tip : Tooltips()) SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, width);
}

std::vector<HWND> MainWindow::Tooltips() const {
  // The list hands its own out, made when first asked for on some systems;
  // the status bar's is a window of this thread owned by this window.
  struct Search {
    HWND window;
    std::vector<HWND> found;
  } search{hwnd(), {}};
  if (超级列表框1 != nullptr) {
    const auto listTip = reinterpret_cast<HWND>(SendMessageW(超级列表框1, LVM_GETTOOLTIPS, 0, 0));
    if (listTip != nullptr) search.found.push_back(listTip);
  }
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(candidate, name, 64);
        const HWND owner = GetWindow(candidate, GW_OWNER);
        if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 && owner != nullptr &&
            GetAncestor(owner, GA_ROOT) == search->window &&
            std::find(search->found.begin(), search->found.end(), candidate) ==
                search->found.end()) {
          search->found.push_back(candidate);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void MainWindow::PlaceControls() {
  for (const Place& entry : kPlaces) {
    const ControlPlace& place = kFormPlaces.*entry.place;
    SetWindowPos(this->*entry.control, nullptr, Scaled(place.left), Scaled(place.top),
                 Scaled(place.width), Scaled(place.height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (int i = 0; i < kListColumns; ++i) {
    SendMessageW(超级列表框1, LVM_SETCOLUMNWIDTH, i, Scaled(kListColumnsShown[i].width));
  }
  int edges[kStatusParts];
  for (int i = 0; i < kStatusParts; ++i) edges[i] = kPartEdges[i] < 0 ? -1 : Scaled(kPartEdges[i]);
  SendMessageW(状态条1, SB_SETPARTS, kStatusParts, reinterpret_cast<LPARAM>(edges));
  // The bar docks itself at the bottom edge whenever it is told of a new size.
  SendMessageW(状态条1, WM_SIZE, 0, 0);
  PlaceProgressBar();
}

void MainWindow::PlaceProgressBar() {
  RECT part{};
  if (!SendMessageW(状态条1, SB_GETRECT, kStatusParts - 1, reinterpret_cast<LPARAM>(&part))) return;
  const int inset = Scaled(2);
  const int right = static_cast<int>(part.right) - inset;
  const int left = std::max(static_cast<int>(part.left) + inset, right - Scaled(kProgressWidth));
  SetWindowPos(progressBar, nullptr, left, part.top + inset, std::max(0, right - left),
               std::max(0, static_cast<int>(part.bottom - part.top) - 2 * inset),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::SetPartText(int part, const Text& text) {
  if (part < 0 || part >= kStatusParts || 状态条1 == nullptr) return;
  parts_[part] = text;
  tips_[part].clear();
  // The part's own drawing style: the default sunken look.
  SendMessageW(状态条1, SB_SETTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(DisplayText(text).c_str()));
  ShowPartTip(part);
}

void MainWindow::SetPartTip(int part, const Text& tip) {
  if (part < 0 || part >= kStatusParts || 状态条1 == nullptr) return;
  tips_[part] = tip;
  ShowPartTip(part);
}

std::wstring MainWindow::PartTipText(int part) const {
  if (part < 0 || part >= kStatusParts) return {};
  std::wstring tip = DisplayText(parts_[part]);
  if (!tips_[part].empty()) tip += L"\r\n" + DisplayText(tips_[part]);
  return tip;
}

void MainWindow::ShowPartTip(int part) {
  // The bar shows it when the part cuts its text: the whole text, then the tip.
  const std::wstring tip = PartTipText(part);
  SendMessageW(状态条1, SB_SETTIPTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(tip.c_str()));
}

Text MainWindow::PartText(int part) const {
  if (part < 0 || part >= kStatusParts) return {};
  return parts_[part];
}

int MainWindow::AppendRow() {
  if (超级列表框1 == nullptr) return -1;
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(SendMessageW(超级列表框1, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<wchar_t*>(L"");
  const int row = static_cast<int>(
      SendMessageW(超级列表框1, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0 || row > static_cast<int>(rows_.size())) return -1;
  rows_.insert(rows_.begin() + row, std::array<Text, kListColumns>{});
  cellTips_.insert(cellTips_.begin() + row, std::array<Text, kListColumns>{});
  return row;
}

bool MainWindow::HasCell(int row, int column) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 && column < kListColumns;
}

void MainWindow::SetCell(int row, int column, const Text& text) {
  if (!HasCell(row, column)) return;
  rows_[row][column] = text;
  std::wstring shown = DisplayText(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = shown.data();
  SendMessageW(超级列表框1, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

Text MainWindow::Cell(int row, int column) const {
  if (!HasCell(row, column)) return {};
  return rows_[row][column];
}

void MainWindow::SetCellTip(int row, int column, const Text& tip) {
  if (!HasCell(row, column)) return;
  cellTips_[row][column] = tip;
}

std::wstring MainWindow::CellTipText(int row, int column) const {
  if (!HasCell(row, column) || cellTips_[row][column].empty()) return {};
  std::wstring shown = DisplayText(rows_[row][column]);
  for (std::string_view line : TipLines(cellTips_[row][column])) {
    shown += L"\r\n" + DisplayText(line);
  }
  return shown;
}

MainWindow::CellPlace MainWindow::CellAt(POINT point) const {
  LVHITTESTINFO hit{};
  hit.pt = point;
  if (超级列表框1 == nullptr ||
      SendMessageW(超级列表框1, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 ||
      (hit.flags & LVHT_ONITEM) == 0) {
    return {};
  }
  return {hit.iItem, hit.iSubItem};
}

void MainWindow::FollowPointer(POINT point) {
  const CellPlace cell = CellAt(point);
  if (cell == pointedCell_) return;
  pointedCell_ = cell;
  // A tip shown for the last cell goes; the next cell's shows once the
  // pointer rests on it.
  SendMessageW(cellTooltip, TTM_POP, 0, 0);
  // The list's own tooltip would cover a cell's tip with the cell's text,
  // which the tip shows too.
  const auto listTip = reinterpret_cast<HWND>(SendMessageW(超级列表框1, LVM_GETTOOLTIPS, 0, 0));
  if (listTip != nullptr) {
    const bool ownTip = HasCell(cell.row, cell.column) && !cellTips_[cell.row][cell.column].empty();
    SendMessageW(listTip, TTM_ACTIVATE, !ownTip, 0);
  }
}

void MainWindow::GiveCellTip(NMTTDISPINFOW* info) {
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(超级列表框1, &pointer);
  const CellPlace cell = CellAt(pointer);
  cellTipShown_ = CellTipText(cell.row, cell.column);
  // An empty text shows no tip.
  info->lpszText = cellTipShown_.data();
  info->hinst = nullptr;
}

int MainWindow::SelectedRow() const {
  if (超级列表框1 == nullptr) return -1;
  const int row = static_cast<int>(
      SendMessageW(超级列表框1, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void MainWindow::ClearRows() {
  if (超级列表框1 == nullptr) return;
  SendMessageW(超级列表框1, LVM_DELETEALLITEMS, 0, 0);
  rows_.clear();
  cellTips_.clear();
  SendMessageW(cellTooltip, TTM_POP, 0, 0);
}

void MainWindow::ShowProgress(int done, int total) {
  if (progressBar == nullptr) return;
  if (total < 1) {
    ShowWindow(progressBar, SW_HIDE);
    return;
  }
  done = std::clamp(done, 0, total);
  SendMessageW(progressBar, PBM_SETRANGE32, 0, total);
  SendMessageW(progressBar, PBM_SETPOS, done, 0);
  // The count is the bar's own text, drawn over the bar.
  const std::wstring count = std::to_wstring(done) + L"/" + std::to_wstring(total);
  SetWindowTextW(progressBar, count.c_str());
  InvalidateRect(progressBar, nullptr, TRUE);
  ShowWindow(progressBar, SW_SHOWNA);
}

void MainWindow::AddClickHandler(HWND button, std::function<void()> handler) {
  if (button == nullptr || (button != 按钮1 && button != 按钮2) || !handler) return;
  clickHandlers_[button].push_back(std::move(handler));
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_.reset(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_SIZE:
      if (状态条1 != nullptr) {
        SendMessageW(状态条1, WM_SIZE, 0, 0);
        PlaceProgressBar();
      }
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY:
      // The system has destroyed the window: nothing is left to give back.
      if (window_.get() == hwnd) (void)window_.release();
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      movedFocus_.clear();
      lastFocus_ = nullptr;
      for (HWND* child : {&分组框1, &标签1, &编辑框1, &按钮1, &按钮2, &分组框2, &超级列表框1,
                          &编辑框2, &状态条1, &progressBar, &cellTooltip}) {
        *child = nullptr;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void MainWindow::OnActivate(WPARAM wParam) {
  // A window that is not a dialog keeps no focus of its own: hand it back to
  // the control that had it (or the next one, should that have been greyed
  // meanwhile), or to the name box.
  if (LOWORD(wParam) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd(), focus)) lastFocus_ = focus;
    active_ = false;
    return;
  }
  active_ = true;
  if (HIWORD(wParam) != 0) return;  // minimised
  HWND focus = lastFocus_ != nullptr && IsWindow(lastFocus_) ? lastFocus_ : 编辑框1;
  if (focus != nullptr && !IsWindowEnabled(focus)) focus = NextFocus(focus);
  if (focus != nullptr) SetFocus(focus);
}

HWND MainWindow::FocusedControl() const {
  const HWND focus = GetFocus();
  if (focus != nullptr && (focus == hwnd() || IsChild(hwnd(), focus))) return focus;
  return active_ ? nullptr : lastFocus_;
}

void MainWindow::MoveFocus(HWND control) {
  if (active_) {
    SetFocus(control);
  } else {
    lastFocus_ = control;
  }
}

HWND MainWindow::NextFocus(HWND control) const {
  const HWND next = GetNextDlgTabItem(hwnd(), control, FALSE);
  return next != nullptr && next != control && IsWindowEnabled(next) ? next : hwnd();
}

void MainWindow::SetControlEnabled(HWND control, bool enabled) {
  if (control == nullptr || !window_) return;
  if (!enabled) {
    // A greyed control that kept the focus would leave the keyboard dead:
    // no Esc, no Tab, no typing.
    const HWND focus = FocusedControl();
    if (focus != nullptr && (focus == control || IsChild(control, focus))) {
      const HWND next = NextFocus(control);
      MoveFocus(next);
      movedFocus_[control] = next;
    }
    EnableWindow(control, FALSE);
    return;
  }
  EnableWindow(control, TRUE);
  const auto moved = movedFocus_.find(control);
  if (moved == movedFocus_.end()) return;
  const HWND movedTo = moved->second;
  movedFocus_.erase(moved);
  if (FocusedControl() == movedTo) MoveFocus(control);
}

void MainWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const auto control = reinterpret_cast<HWND>(lParam);
  if (control == nullptr) {
    // Esc in the message loop's dialog keys: close as the close box does.
    // Enter asks for IDOK, which nothing answers.
    if (id == IDCANCEL) SendMessageW(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  if (HIWORD(wParam) != BN_CLICKED || !IsWindowEnabled(control)) return;
  auto found = clickHandlers_.find(control);
  if (found == clickHandlers_.end()) return;
  // A handler may attach more handlers or close the window: run a copy.
  const std::vector<std::function<void()>> handlers = found->second;
  for (const auto& handler : handlers) handler();
}

LRESULT MainWindow::OnNotify(const NMHDR* header) {
  if (header == nullptr) return 0;
  // The address column stays shut: its divider cannot be dragged open.
  if (header->code == HDN_BEGINTRACKW || header->code == HDN_BEGINTRACKA ||
      header->code == HDN_DIVIDERDBLCLICKW || header->code == HDN_DIVIDERDBLCLICKA) {
    const auto* change = reinterpret_cast<const NMHEADERW*>(header);
    if (超级列表框1 != nullptr &&
        header->hwndFrom ==
            reinterpret_cast<HWND>(SendMessageW(超级列表框1, LVM_GETHEADER, 0, 0)) &&
        change->iItem == 0) {
      return TRUE;
    }
  }
  return 0;
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  ApplyFont();
  PlaceControls();
  LimitTipWidths();
  if (suggested != nullptr) {
    SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void MainWindow::OnDestroy() {
  DetachControls();
  // A closed window never shows the book again.
  ClearBook();
  if (closedHook_) {
    const std::function<void()> hook = closedHook_;
    hook();
  }
}

void MainWindow::DetachControls() {
  for (Control* control : {controls_.编辑框1, controls_.按钮1, controls_.按钮2,
                           controls_.超级列表框1, controls_.编辑框2, controls_.状态条1}) {
    if (control != nullptr) Win32Control::Of(control)->Detach();
  }
  if (registered == this) registered = nullptr;
}

LRESULT CALLBACK MainWindow::GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR) {
  switch (message) {
    // A group box drops what its children tell it; the main window answers.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetParent(hwnd), message, wParam, lParam);
    case WM_NCHITTEST:
      // A group box is see-through to the mouse; as a parent it must not be.
      return HTCLIENT;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, GroupBoxProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR window) {
  auto* self = reinterpret_cast<MainWindow*>(window);
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      if (message == WM_MOUSEMOVE) {
        self->FollowPointer(
            {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      }
      // The cell tooltip learns where the pointer is from the list alone.
      const DWORD at = GetMessagePos();
      MSG relayed{hwnd,
                  message,
                  wParam,
                  lParam,
                  static_cast<DWORD>(GetMessageTime()),
                  {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))}};
      SendMessageW(self->cellTooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header != nullptr && header->hwndFrom == self->cellTooltip &&
          header->code == TTN_GETDISPINFOW) {
        self->GiveCellTip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
      }
      break;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ListProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, ProgressBarProc, id);
  const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  if (message == WM_PAINT) {
    // A progress bar draws no text of its own: put "done/total" over it.
    wchar_t count[32] = {};
    const int length = GetWindowTextW(hwnd, count, 32);
    WindowDc dc(hwnd);
    if (dc && length > 0) {
      RECT client{};
      GetClientRect(hwnd, &client);
      const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
      HGDIOBJ oldFont = font != nullptr ? SelectObject(dc.get(), font) : nullptr;
      SetBkMode(dc.get(), TRANSPARENT);
      SetTextColor(dc.get(), GetSysColor(COLOR_WINDOWTEXT));
      DrawTextW(dc.get(), count, length, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (oldFont != nullptr) SelectObject(dc.get(), oldFont);
    }
  }
  return result;
}

}  // namespace vellumara
