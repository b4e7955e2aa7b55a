// Updating a book across runs: each run is a fresh window and a fresh
// command state, and the only thing one run leaves the next is the book's
// file. What the site is asked for, what the reader is told, and that an
// update writes the very bytes a fresh export would.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/commands.h"
#include "scrape/export.h"
#include "scrape/site_description.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/faulty_site.h"
#include "support/host.h"
#include "support/scratch_dir.h"
#include "support/site_settings.h"

namespace vellumara {
namespace {

using test::FakeWindow;
using test::FaultySite;
using test::Gbk;
using test::SameBytes;

// One chapter as the site has it: its page stays its own whatever its title
// or place.
struct Chapter {
  int id = 0;
  Text title;
  Text raw;  // the chapter text as the page holds it
};

std::string PathOf(int id) { return "/b/" + std::to_string(id) + ".html"; }

// A book on a FaultySite whose chapters come and go between runs.
class LiveBook {
 public:
  explicit LiveBook(Text name) { page_.name = std::move(name); }

  [[nodiscard]] const Text& Name() const { return page_.name; }
  std::vector<Chapter>& Chapters() { return chapters_; }
  std::set<int>& Lost() { return lost_; }

  // Publish: serves the book as it is now (lost chapters answer 503) and
  // starts every hit count again; a page the catalogue no longer lists is
  // gone.
  void Publish(FaultySite& site) {
    site.Set(test::TestBook::BookPath(), FaultySite::Ok(page_.BookPage()));
    Text catalogue = "<html><body><ul>\r\n";
    for (const Chapter& c : chapters_) {
      catalogue += "<li><a href='" + PathOf(c.id) + "'>" + c.title + "<span></span></a></li>\r\n";
    }
    site.Set(test::TestBook::CataloguePath(), FaultySite::Ok(catalogue + "</ul></body></html>"));
    for (const int id : published_) site.Set(PathOf(id), FaultySite::Status(404));
    for (const Chapter& c : chapters_) {
      published_.insert(c.id);
      site.Set(PathOf(c.id), lost_.contains(c.id)
                                 ? FaultySite::Status(503)
                                 : FaultySite::Ok(test::TestBook::ChapterPageWith(c.raw)));
    }
  }

  // Asked: the pages asked for since the last Publish, the book page and the
  // catalogue first, then the chapters by id.
  [[nodiscard]] std::vector<std::string> Asked(const FaultySite& site) const {
    std::vector<std::string> asked;
    for (const std::string& path : {test::TestBook::BookPath(), test::TestBook::CataloguePath()}) {
      for (int n = site.Hits(path); n > 0; --n) asked.push_back(path);
    }
    for (const int id : published_) {
      for (int n = site.Hits(PathOf(id)); n > 0; --n) asked.push_back(PathOf(id));
    }
    return asked;
  }

 private:
  test::TestBook page_;  // for its book page
  std::vector<Chapter> chapters_;
  std::set<int> lost_;
  std::set<int> published_;
};

// What the reader saw of one run.
struct Seen {
  Text status;                 // the last one
  std::vector<Text> statuses;  // all, in order
  Text cell;                   // the row's 状态
};

class BookUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = test::LoopbackSettings(site_.Base(), dir_.Out());
    settings_.pageTries = 1;
    site_.Set(
        "/cse/search",
        FaultySite::Ok(test::SearchReply(site_.Base() + test::TestBook::BookPath(), {book_.Name()}),
                       "text/html; charset=utf-8"));
    for (int id = 1; id <= 12; ++id) book_.Chapters().push_back(Numbered(id));
  }

  static Chapter Numbered(int id) {
    const std::string n = std::to_string(id);
    return {id, Gbk("第" + n + "章 路"),
            Gbk("第" + n + "章走了很远。") + "<br />&nbsp;&nbsp;" + Gbk("天黑了。")};
  }

  // RunOnce: publishes the book, then one run as a reader makes it: a new window, the commands
  // attached afresh, a search, the book's row exported.
  Seen RunOnce() {
    book_.Publish(site_);
    FakeWindow window;
    AttachCommands(window.controls(), settings_);
    EXPECT_EQ(window.Search("路"), 1);
    Seen run;
    run.status = window.Export(0);
    run.statuses = window.Statuses();
    run.cell = window.Cell(0, 4);
    return run;
  }

  // Fresh: what an export of the book as the site has it now writes into an
  // empty folder; the hit counts start again after it.
  std::string Fresh() {
    test::ScratchDir elsewhere;
    SiteSettings settings = settings_;
    settings.outputDirectory = test::Utf8Of(elsewhere.Out());
    book_.Publish(site_);
    FakeWindow window;
    EXPECT_TRUE(ExportBook(site_.Base() + test::TestBook::BookPath(), book_.Name(),
                           window.controls().编辑框2, settings)
                    .written);
    book_.Publish(site_);
    return test::ReadWholeFile(elsewhere.Out() / u8"长路.txt");
  }

  std::vector<std::string> Chapters(std::initializer_list<int> ids) const {
    std::vector<std::string> asked = {test::TestBook::BookPath(), test::TestBook::CataloguePath()};
    std::vector<int> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    for (const int id : sorted) asked.push_back(PathOf(id));
    return asked;
  }
  std::filesystem::path File(const char8_t* name = u8"长路.txt") const { return dir_.Out() / name; }
  static bool Shown(const Seen& run, const Text& status) {
    return std::find(run.statuses.begin(), run.statuses.end(), status) != run.statuses.end();
  }

  FaultySite site_;
  test::ScratchDir dir_;
  SiteSettings settings_;
  LiveBook book_{Gbk("长路")};
};

TEST_F(BookUpdateTest, EachRunAsksOnlyForWhatTheFileLacks) {
  // the first run loses chapters 5 and 9
  book_.Lost() = {5, 9};
  Seen run = RunOnce();
  EXPECT_EQ(run.cell, Gbk("缺2章"));
  EXPECT_EQ(book_.Asked(site_), Chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // the site heals: a new run asks for those two alone and writes the whole
  // book
  book_.Lost().clear();
  run = RunOnce();
  EXPECT_EQ(book_.Asked(site_), Chapters({5, 9}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有10章,只获取其余2章")));
  EXPECT_EQ(run.status, Gbk("书籍:长路的所有章节已生成TXT文本在程序目录下"));
  EXPECT_EQ(run.cell, Gbk("已生成"));
  EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));

  // three new chapters at the end, and one put in between 6 and 7
  std::vector<Chapter>& chapters = book_.Chapters();
  for (int id = 13; id <= 15; ++id) chapters.push_back(Numbered(id));
  chapters.insert(chapters.begin() + 6, Chapter{16, Gbk("第六章半 岔路"), Gbk("插进来的一章。")});
  run = RunOnce();
  EXPECT_EQ(book_.Asked(site_), Chapters({13, 14, 15, 16}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有12章,只获取其余4章")));
  EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"长路.txt"});
}

TEST_F(BookUpdateTest, ABookThatIsUpToDateIsLeftAsItIs) {
  RunOnce();
  const std::string before = test::ReadWholeFile(File());
  // an hour ago, so that a rewrite within the same second still shows
  const auto stamp = std::filesystem::last_write_time(File()) - std::chrono::hours(1);
  std::filesystem::last_write_time(File(), stamp);

  const Seen run = RunOnce();
  EXPECT_EQ(book_.Asked(site_), Chapters({}));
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
  EXPECT_EQ(book_.Asked(site_), Chapters({}));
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
  EXPECT_EQ(book_.Asked(site_), Chapters({13, 14}));
  EXPECT_EQ(dir_.Written(), (std::vector<std::string>{"长路.txt", "长路（不完整）.txt"}));

  // 13 is taken from the gappy file, 14 fetched; the whole book replaces
  // both
  book_.Lost().clear();
  run = RunOnce();
  EXPECT_EQ(book_.Asked(site_), Chapters({14}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有13章,只获取其余1章")));
  EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"长路.txt"});
}

TEST_F(BookUpdateTest, AFileThatIsNotThisBooksIsReplaced) {
  const std::string fresh = Fresh();
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"another book of the same name", Gbk("长路\r\n\r\n\r\n\r\n第一回 别处\r\n\r\n别的书。")},
      {"another name", Gbk("短路\r\n\r\n\r\n\r\n第1章 路\r\n\r\n第1章走了很远。")},
      {"no book at all", "\xEF\xBB\xBFplain notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(File());
    {
      std::ofstream out(File(), std::ios::binary);
      out << c.file;
    }
    RunOnce();
    EXPECT_EQ(book_.Asked(site_), Chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), fresh));
  }
}

TEST_F(BookUpdateTest, AFileChangedByHandGivesUpTheChaptersConcerned) {
  RunOnce();
  const std::string whole = test::ReadWholeFile(File());
  const std::string fifth = Gbk("\r\n\r\n第5章 路\r\n\r\n");
  const std::string ninth = Gbk("\r\n\r\n第9章 路");
  std::string edited = whole;
  edited.replace(edited.find(fifth), fifth.size(), Gbk("\r\n\r\n第五章 路\r\n\r\n"));
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> asked;
  } cases[] = {
      // the edited header lies in chapter 4's text now, as a dropped one would
      {"one title edited", edited, Chapters({4, 5})},
      // chapter 8 ends in part of the next header: it may be cut short
      {"cut inside a header", whole.substr(0, whole.find(ninth) + 7), Chapters({8, 9, 10, 11, 12})},
      // the file ends in half a character, which reads as '?'
      {"cut inside a character", whole.substr(0, whole.find(ninth) + 5),
       Chapters({8, 9, 10, 11, 12})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(File(), std::ios::binary | std::ios::trunc);
      out << c.file;
    }
    RunOnce();
    EXPECT_EQ(book_.Asked(site_), c.asked);
    EXPECT_TRUE(SameBytes(test::ReadWholeFile(File()), whole));
  }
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
    kept += static_cast<int>(book_.Chapters().size() + 2 - book_.Asked(site_).size());
    ASSERT_TRUE(SameBytes(test::ReadWholeFile(File()), Fresh()));
  }
  // the rounds are no fresh exports in disguise
  EXPECT_GT(kept, 50);
}

}  // namespace
}  // namespace vellumara
