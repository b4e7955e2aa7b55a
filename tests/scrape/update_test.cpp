// Updating a book across runs: each run is a fresh window and a fresh
// command state, and the only thing one run leaves the next is the book's
// file. What the site is asked for, what the reader is told, and that an
// update writes the very bytes a fresh export would.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/commands.h"
#include "scrape/export.h"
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

}  // namespace
}  // namespace vellumara
