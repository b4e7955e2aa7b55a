// Updating a book across runs, through the window without a window system:
// the scenarios every front end plays, and here besides an up-to-date book,
// another encoding, the gappy file and random changes of the site.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/commands.h"
#include "scrape/site_description.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/update_scenarios.h"
#include "text/codepage.h"

namespace vellumara {
namespace {

using test::Chapter;
using test::FakeWindow;
using test::Gbk;
using test::SameBytes;
using test::Seen;

// The scenarios through the window without a window system.
class BookUpdateTest : public test::BookUpdates {
 protected:
  Seen RunIn(const SiteSettings& settings, std::string_view typed) override {
    FakeWindow window;
    AttachCommands(window.controls(), settings);
    Seen run;
    run.rows = window.Search(typed);
    run.status = window.Export(0);
    run.statuses = window.Statuses();
    run.cell = window.Cell(0, 4);
    run.cellTip = TextToUtf8(window.CellTip(0, 4));
    return run;
  }
};

TEST_F(BookUpdateTest, EachRunAsksOnlyForWhatTheFileLacks) { EachRunAsksOnlyForWhatTheFileLacks(); }

TEST_F(BookUpdateTest, ABookThatIsUpToDateIsLeftAsItIs) {
  RunOnce();
  const std::string before = test::ReadWholeFile(File());
  // an hour ago, so that a rewrite within the same second still shows
  const auto stamp = std::filesystem::last_write_time(File()) - std::chrono::hours(1);
  std::filesystem::last_write_time(File(), stamp);

  const Seen run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({}));
  EXPECT_EQ(run.status, Gbk("书籍:长路已是最新,共12章"));
  EXPECT_EQ(run.cell, Gbk("已生成"));
  EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), before));
  EXPECT_EQ(std::filesystem::last_write_time(File()), stamp);
}

TEST_F(BookUpdateTest, AFileInAnotherEncodingIsWrittenAgain) {
  // UTF-8 first, then the same with a byte-order mark: every chapter is
  // kept, but the file no longer is what an export writes
  SiteDescription site = BuiltInSite(settings_.searchEndpoint, settings_.siteBase);
  site.encoding = BookEncoding::kUtf8;
  settings_.siteFile = site;
  RunOnce();
  settings_.siteFile->encoding = BookEncoding::kUtf8Bom;
  const Seen run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({}));
  EXPECT_EQ(run.status, Gbk("书籍:长路的所有章节已生成TXT文本在程序目录下"));
  const std::string file = test::ReadWholeFile(File());
  EXPECT_TRUE(file.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(SameBytes(file, Fresh()));
}

TEST_F(BookUpdateTest, AChapterMayComeFromTheGappyFileBesideTheCompleteOne) {
  RunOnce();
  // chapter 13 comes and is had, 14 comes and is lost: the gappy book goes
  // beside the complete one
  book_.Chapters().push_back(Numbered(13));
  book_.Chapters().push_back(Numbered(14));
  book_.Lost() = {14};
  Seen run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({13, 14}));
  EXPECT_EQ(dir_.Written(), (std::vector<std::string>{"长路.txt", "长路（不完整）.txt"}));

  // 13 is taken from the gappy file, 14 fetched; the whole book replaces
  // both
  book_.Lost().clear();
  run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({14}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有13章,只获取其余1章")));
  EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"长路.txt"});
}

TEST_F(BookUpdateTest, AFileThatIsNotThisBooksIsReplaced) { ExpectEach(ForeignFiles(), Fresh()); }

TEST_F(BookUpdateTest, AFileChangedByHandGivesUpTheChaptersConcerned) {
  const std::string fresh = Fresh();
  ExpectEach(FilesChangedByHand(fresh), fresh);
}

// --- at random ---------------------------------------------------------------

// A random book whose titles repeat and whose texts hold blank lines and
// lines that are the exact headers of other chapters; then the site drops,
// adds, renames and moves chapters. The update must write what a fresh
// export writes, byte for byte.
class RandomUpdate {
 public:
  explicit RandomUpdate(unsigned seed) : random_(seed) {}

  std::vector<Chapter> Book() {
    std::vector<Chapter> chapters;
    const int count = Between(1, 16);
    for (int i = 0; i < count; ++i) chapters.push_back({next_++, PoolTitle(), ""});
    for (Chapter& c : chapters) c.raw = TextFor(chapters);
    return chapters;
  }

  // Change: one to four random changes of the site's book.
  void Change(std::vector<Chapter>& chapters) {
    for (int n = Between(1, 4); n > 0; --n) {
      const int at = chapters.empty() ? 0 : Between(0, static_cast<int>(chapters.size()) - 1);
      switch (Between(0, 3)) {
        case 0:  // dropped
          if (chapters.size() > 1) chapters.erase(chapters.begin() + at);
          break;
        case 1:  // added somewhere
          chapters.insert(chapters.begin() + Between(0, static_cast<int>(chapters.size())),
                          Chapter{next_++, FreshTitle(), TextFor(chapters)});
          break;
        case 2:  // renamed
          if (!chapters.empty()) chapters[static_cast<std::size_t>(at)].title = FreshTitle();
          break;
        default:  // moved, but never past a chapter of the same title: that
                  // is the site changing both texts in place, which no
                  // update sees, as it sees no text changed in place
          if (!chapters.empty()) {
            const Chapter moved = chapters[static_cast<std::size_t>(at)];
            chapters.erase(chapters.begin() + at);
            const int to = Between(0, static_cast<int>(chapters.size()));
            const auto low = chapters.begin() + std::min(at, to);
            const auto high = chapters.begin() + std::max(at, to);
            const bool passesTwin =
                std::any_of(low, high, [&](const Chapter& c) { return c.title == moved.title; });
            chapters.insert(chapters.begin() + (passesTwin ? at : to), moved);
          }
      }
    }
  }

  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

 private:
  Text PoolTitle() {
    static const char* const kPool[] = {"第一章", "第二章 夜", "楔子", "尾声", "Chapter 1"};
    return Gbk(kPool[Between(0, 4)]);
  }
  Text FreshTitle() { return Gbk("新的一章 ") + std::to_string(next_ * 7 + Between(0, 6)); }

  // TextFor: a chapter text of indented paragraphs, now and then with a
  // blank line between them; three line breaks in a row become a blank line
  // in the file. One chapter in six also holds a title, or the exact header
  // of another chapter of the book, on a line of its own.
  Text TextFor(const std::vector<Chapter>& book) {
    const Text blank = "<br /><br /><br />";
    Text text;
    for (int n = Between(0, 6); n > 0; --n) {
      switch (Between(0, 3)) {
        case 0:
          text += "<br />&nbsp;&nbsp;";
          break;
        case 1:
          text += blank + "&nbsp;&nbsp;";
          break;
        default:
          text += Gbk("山路弯弯，");
      }
    }
    if (Between(0, 5) == 0) {
      const bool other = !book.empty() && Between(0, 1) == 0;
      const Text title =
          other
              ? book[static_cast<std::size_t>(Between(0, static_cast<int>(book.size()) - 1))].title
              : PoolTitle();
      text += blank + title + (Between(0, 1) == 0 ? blank : Text());
    }
    return text;
  }

  std::mt19937 random_;
  int next_ = 1;
};

TEST_F(BookUpdateTest, AnUpdateWritesWhatAFreshExportWrites) {
  int kept = 0;  // chapters the updates took from their files
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomUpdate random(seed);
    std::filesystem::remove(File());
    book_.Chapters() = random.Book();
    // now and then the first run loses a chapter
    book_.Lost().clear();
    if (random.Between(0, 2) == 0) book_.Lost().insert(book_.Chapters().front().id);
    RunOnce();
    book_.Lost().clear();
    random.Change(book_.Chapters());
    RunOnce();
    kept += static_cast<int>(book_.Chapters().size() + 2 - Asked().size());
    ASSERT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));
  }
  // the rounds are no fresh exports in disguise
  EXPECT_GT(kept, 50);
}

}  // namespace
}  // namespace vellumara
