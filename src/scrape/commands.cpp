#include "scrape/commands.h"

#include <atomic>
#include <memory>

#include "scrape/export.h"
#include "scrape/phrases.h"
#include "scrape/search.h"
#include "text/threads.h"

namespace vellumara {
namespace {

// The buttons' disabled states are the users' view of this; the flags decide
// who may enable 按钮1 again, since a search and an export can overlap when the
// export was started while a search dispatched events.
struct CommandState {
  MainControls controls;
  SiteSettings settings;
  std::atomic<bool> searching{false};
  std::atomic<bool> exporting{false};
};

void RunSearch(CommandState& state) {
  const MainControls& c = state.controls;
  if (state.searching || state.exporting) return;
  state.searching = true;
  SetControlDisabled(c.按钮1, true);
  ListClear(c.超级列表框1);
  Text status = SearchNovels(EditGetText(c.编辑框1), c.超级列表框1, state.settings);
  SetStatus(status);
  state.searching = false;
  if (!state.exporting) SetControlDisabled(c.按钮1, false);
}

// The list's "状态" column.
constexpr int kStateColumn = 4;

// EndExport: the buttons are the user's again, 按钮1 only when no search
// holds it.
void EndExport(CommandState& state) {
  state.exporting = false;
  if (!state.searching) SetControlDisabled(state.controls.按钮1, false);
  SetControlDisabled(state.controls.按钮2, false);
}

void RunExportWorker(const std::shared_ptr<CommandState>& state) {
  const MainControls& c = state->controls;
  int row = ListSelectedRow(c.超级列表框1);
  if (!state->settings.siteFileProblem.empty()) {
    SetStatus(state->settings.siteFileProblem);
  } else if (row < 0) {
    SetStatus(ScrapePhrases().selectFirst);
  } else {
    const ExportReport report =
        ExportBook(ListCellText(c.超级列表框1, row, 0), ListCellText(c.超级列表框1, row, 1),
                   c.编辑框2, state->settings);
    // No search can run during an export, so the row is still the book's.
    ListSetCell(c.超级列表框1, row, kStateColumn,
                OutcomeCell(report.written, report.failedChapters));
    // What an update would fetch; an earlier export's list goes either way.
    ListSetCellTip(
        c.超级列表框1, row, kStateColumn,
        report.written ? LostChaptersTip(report.lostTitles, report.failedChapters) : Text());
  }
  EndExport(*state);
}

void StartExport(const std::shared_ptr<CommandState>& state) {
  if (state->exporting.exchange(true)) return;
  // Both buttons go grey before the worker exists, so a double click cannot
  // start two exports and no search can start under this one.
  SetControlDisabled(state->controls.按钮1, true);
  SetControlDisabled(state->controls.按钮2, true);
  // Nobody waits for the worker; closing the window ends the process with it.
  if (!StartDetachedThread([state] { RunExportWorker(state); })) EndExport(*state);  // none started
}

}  // namespace

void AttachCommands(const MainControls& controls) { AttachCommands(controls, SiteSettings{}); }

void AttachCommands(const MainControls& controls, const SiteSettings& settings) {
  auto state = std::make_shared<CommandState>();
  state->controls = controls;
  state->settings = settings;
  OnClicked(controls.按钮1, [state] { RunSearch(*state); });
  OnClicked(controls.按钮2, [state] { StartExport(state); });
  if (!settings.startStatus.empty()) SetStatus(settings.startStatus);
}

}  // namespace vellumara
