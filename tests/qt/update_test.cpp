// Updating a book across runs through the real window (offscreen): each run
// is a new window with the commands attached afresh.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "qt/main_window.h"
#include "scrape/commands.h"
#include "support/update_scenarios.h"
#include "window_fixture.h"

namespace vellumara {
namespace {

// Runs the shared book-update scenarios through the Qt window. Each RunIn builds a new MainWindow
// on the stack, so between runs only what the export left on disk carries over.
class QtUpdateTest : public test::BookUpdates {
 protected:
  test::Seen RunIn(const SiteSettings& settings, std::string_view typed) override {
    test::Seen run;
    MainWindow window;
    window.show();
    // Set before the commands are attached and the search runs, so every part-1 status of the run
    // is recorded in the order it was shown.
    window.状态条1->SetTextObserver([&run](int part, const Text& text) {
      if (part == 1) run.statuses.push_back(text);
    });
    AttachCommands(window.controls(), settings);
    run.rows = SearchIn(window, QString::fromUtf8(typed.data(), static_cast<int>(typed.size())));
    // When the search listed nothing, -1 exports with no row selected.
    EXPECT_TRUE(ExportIn(window, run.rows > 0 ? 0 : -1)) << "the export did not end";
    const MainControls c = window.controls();
    run.status = StatusPartText(c.状态条1, 1);
    run.cell = ListCellText(c.超级列表框1, 0, 4);
    run.cellTip = CellTipLines(window, 0, 4);
    return run;
  }
};

TEST_F(QtUpdateTest, EachRunAsksOnlyForWhatTheFileLacks) { EachRunAsksOnlyForWhatTheFileLacks(); }

TEST_F(QtUpdateTest, AForeignOrChangedFileIsReplacedAskingForWhatItLacks) {
  EachForeignOrChangedFileIsReplaced();
}

}  // namespace
}  // namespace vellumara
