// Updating a book across runs, told once for every front end: each run is a
// new window with the commands attached afresh, and the only thing one run
// leaves the next is the book's file. The scenarios check what the site is
// asked for, what the reader is told, and that an update writes the very
// bytes a fresh export would.
//
//   class QtUpdateTest : public test::BookUpdates {
//     test::Seen RunIn(const SiteSettings& settings, std::string_view typed) override;
//   };
//   TEST_F(QtUpdateTest, LostChapters) { EachRunAsksOnlyForWhatTheFileLacks(); }
#pragma once

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/site.h"
#include "support/faulty_site.h"
#include "support/scratch_dir.h"
#include "text/text.h"

namespace vellumara::test {

// One chapter as the site has it: its page stays its own whatever its title
// or place.
struct Chapter {
  int id = 0;
  Text title;
  Text raw;  // the chapter text as the page holds it
};

// A book on a FaultySite whose chapters come and go between runs.
class LiveBook {
 public:
  explicit LiveBook(Text name) { page_.name = std::move(name); }

  [[nodiscard]] const Text& Name() const { return page_.name; }
  std::vector<Chapter>& Chapters() { return chapters_; }
  std::set<int>& Lost() { return lost_; }

  // PathOf: where the chapter with this id is served.
  [[nodiscard]] static std::string PathOf(int id) { return "/b/" + std::to_string(id) + ".html"; }

  // Publish: serves the book as it is now (lost chapters answer 503) and
  // starts every hit count again; a page the catalogue no longer lists is
  // gone.
  void Publish(FaultySite& site);

  // Asked: the pages asked for since the last Publish, the book page and the
  // catalogue first, then the chapters by id.
  [[nodiscard]] std::vector<std::string> Asked(const FaultySite& site) const;

 private:
  TestBook page_;  // for its book page
  std::vector<Chapter> chapters_;
  std::set<int> lost_;
  std::set<int> published_;
};

// What the reader saw of one run.
struct Seen {
  int rows = 0;                // the search's
  Text status;                 // the last one
  std::vector<Text> statuses;  // all, in order
  Text cell;                   // the row's 状态
  std::string cellTip;         // the lines of its tooltip, UTF-8, LF between them
};

// A book file put in the output folder by hand before a run, and what that
// run must ask the site for. The run must write what a fresh export writes.
struct PlantedFile {
  const char* what;
  std::string file;
  std::vector<std::string> asked;
};

// The book 长路, its twelve chapters on a FaultySite, an output folder, and
// the scenarios; a front end's fixture says how one run goes through its
// window.
class BookUpdates : public ::testing::Test {
 protected:
  BookUpdates();

  // RunIn: one run as a reader makes it, through a new window of the front
  // end: the commands attached afresh with settings, typed (UTF-8) typed
  // into the name box, a search, the first row selected and exported, and a
  // wait until both buttons are enabled again. What the window showed.
  virtual Seen RunIn(const SiteSettings& settings, std::string_view typed) = 0;

  // RunOnce: publishes the book as it is now, then one run into the output
  // folder.
  Seen RunOnce();
  // Fresh: what a run writes into an empty folder with the book as the site
  // has it now; the hit counts start again after it.
  std::string Fresh();

  // Numbered: chapter id as the book has it at first.
  [[nodiscard]] static Chapter Numbered(int id);
  // Chapters: what a run that needs the chapters ids asks for, in the order
  // LiveBook::Asked gives.
  [[nodiscard]] static std::vector<std::string> Chapters(std::initializer_list<int> ids);
  [[nodiscard]] std::vector<std::string> Asked() const { return book_.Asked(site_); }
  [[nodiscard]] std::filesystem::path File(const char8_t* name = u8"长路.txt") const {
    return dir_.Out() / name;
  }
  // Shown: whether the run showed status at some point.
  [[nodiscard]] static bool Shown(const Seen& run, const Text& status);

  // --- scenarios -------------------------------------------------------------

  // EachRunAsksOnlyForWhatTheFileLacks: chapters 5 and 9 are lost, then come
  // back; then three chapters come at the end and one between 6 and 7.
  void EachRunAsksOnlyForWhatTheFileLacks();
  // EachForeignOrChangedFileIsReplaced: ExpectEach for every one of the
  // ForeignFiles and the FilesChangedByHand.
  void EachForeignOrChangedFileIsReplaced();
  // ForeignFiles: files of another book, or of none, in the book's place:
  // everything is fetched.
  static std::vector<PlantedFile> ForeignFiles();
  // FilesChangedByHand: whole, the book's own file, with a title edited, or
  // cut off inside a chapter's header: the chapters around the change are
  // fetched.
  static std::vector<PlantedFile> FilesChangedByHand(const std::string& whole);
  // ExpectEach: for each case, the file planted, a run, what it asked for,
  // and that it wrote fresh, what a fresh export writes.
  void ExpectEach(const std::vector<PlantedFile>& cases, const std::string& fresh);

  FaultySite site_;
  ScratchDir dir_;
  SiteSettings settings_;
  LiveBook book_;
};

}  // namespace vellumara::test
