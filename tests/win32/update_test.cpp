// Updating a book across runs through the real Win32 window: each run is a
// new window with the commands attached afresh, its worker calling into the
// window while this thread runs its messages.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/commands.h"
#include "support/update_scenarios.h"
#include "win32/wide_text.h"
#include "win32_fixture.h"

namespace vellumara::test {
namespace {

// RecordStatuses: a subclass of the status bar that keeps every text part 1
// is given, in order, in the vector at statuses.
LRESULT CALLBACK RecordStatuses(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR /*id*/, DWORD_PTR statuses) {
  if (message == SB_SETTEXTW && LOBYTE(wParam) == 1) {
    reinterpret_cast<std::vector<Text>*>(statuses)->push_back(
        WideToText(reinterpret_cast<const wchar_t*>(lParam)));
  }
  return DefSubclassProc(bar, message, wParam, lParam);
}

// The windows stay hidden: the runs need no display, and under wine, with no
// window manager to answer, each shown window takes two seconds to go.
class Win32UpdateTest : public BookUpdates {
 protected:
  Seen RunIn(const SiteSettings& settings, std::string_view typed) override {
    Seen run;
    MainWindow window;
    if (!window.Create()) {
      ADD_FAILURE() << "no window";
      return run;
    }
    SetWindowSubclass(window.状态条1, RecordStatuses, 1,
                      reinterpret_cast<DWORD_PTR>(&run.statuses));
    const MainControls c = window.controls();
    AttachCommands(c, settings);
    run.rows = SearchIn(window, typed);
    EXPECT_TRUE(ExportIn(window, 0)) << "the export did not end";
    run.status = StatusPartText(c.状态条1, 1);
    run.cell = ListCellText(c.超级列表框1, 0, 4);
    run.cellTip = test::CellTipLines(window, 0, 4);
    RemoveWindowSubclass(window.状态条1, RecordStatuses, 1);
    return run;
  }
};

TEST_F(Win32UpdateTest, EachRunAsksOnlyForWhatTheFileLacks) {
  EachRunAsksOnlyForWhatTheFileLacks();
}

TEST_F(Win32UpdateTest, AForeignOrChangedFileIsReplacedAskingForWhatItLacks) {
  EachForeignOrChangedFileIsReplaced();
}

}  // namespace
}  // namespace vellumara::test
