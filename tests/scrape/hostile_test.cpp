// Pages that try to break out: book names and chapter titles that look like
// paths or devices, a huge search reply, markers in an order no honest page
// has. Through the window without a window system: each ends with a clear status and
// nothing but a file inside the output directory, or no file at all.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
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
#include "text/codepage.h"
#include "text/files.h"

namespace vellumara {
namespace {

using test::FakeWindow;
using test::FaultySite;
using test::Gbk;
using test::ReadWholeFile;
using test::SameBytes;
using test::ScratchDir;
using test::TestBook;

Text Repeat(std::string_view piece, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = test::LoopbackSettings(site_.Base(), dir_.Out(), 3);
    settings_.pause = [](std::chrono::milliseconds) {};
    book_ = TestBook::Make(Gbk("书"), 2);
    book_.Publish(site_);
  }

  void ServeSearch(const std::string& reply) {
    site_.Set("/cse/search", FaultySite::Ok(reply, "text/html; charset=utf-8"));
  }
  void ListBooks(const std::vector<Text>& names) {
    ServeSearch(test::SearchReply(site_.Base() + TestBook::BookPath(), names));
  }
  FakeWindow& Ui() {
    if (!ui_) {
      ui_ = std::make_unique<FakeWindow>();
      AttachCommands(ui_->controls(), settings_);
    }
    return *ui_;
  }
  // BookAs: the book's file when the row's name is name.
  Text BookAs(const Text& name) const {
    TestBook renamed = book_;
    renamed.name = name;
    return renamed.File();
  }

  FaultySite site_;
  ScratchDir dir_;
  SiteSettings settings_;
  TestBook book_;
  std::unique_ptr<FakeWindow> ui_;
};

// --- book names, as the search reply gives them -------------------------------

TEST_F(HostileTest, BookNamesFromTheSearchReplyStayInsideTheOutputDirectory) {
  const std::string longAscii(251, 'a');  // with ".txt" 255 bytes or units
  struct Case {
    const char* label;
    Text name;                        // code page 936, as the row holds it
    std::optional<std::string> file;  // UTF-8; none: refused
  } cases[] = {
      {"climbing out", "../../etc/x", ".._.._etc_x.txt"},
      {"absolute", "/abs", "_abs.txt"},
      {"device", "CON", "CON_.txt"},
      {"device before a dot", "aux.txt", "aux_.txt.txt"},
      {"backslash", "a\\b", "a_b.txt"},
      {"double quote", "a\"c", "a_c.txt"},
      {"control characters",
       "a\tb\x01"
       "c\x1b"
       "d\x7f",
       "a_b_c_d_.txt"},
      {"300 bytes", Text(300, 'a'), longAscii + ".txt"},
      {"second bytes 0x5C and 0x7C", "\x81\x5c\x81\x7c", "乗亅.txt"},
      {"full-width spaces only", Gbk("　　"), "　　.txt"},
      {"trailing dots", "x...", "x.txt"},
      {"dot dot", "..", std::nullopt},
      {"dot", ".", std::nullopt},
  };
  std::vector<Text> names;
  for (const Case& c : cases) names.push_back(c.name);
  ListBooks(names);
  ASSERT_EQ(Ui().Search("x"), static_cast<int>(std::size(cases)));

  std::vector<std::string> expectedFiles;
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Ui().Cell(row, 1), c.name);
    const int chapterRequests = site_.Hits(TestBook::ChapterPath(1));
    const Text status = Ui().Export(row);
    if (c.file) {
      EXPECT_EQ(status, Gbk("书籍:") + c.name + Gbk("的所有章节已生成TXT文本在程序目录下"));
      EXPECT_TRUE(
          SameBytes(ReadWholeFile(dir_.Out() / test::PathFromUtf8(*c.file)), BookAs(c.name)));
      expectedFiles.push_back(*c.file);
    } else {
      EXPECT_EQ(status, Gbk("书名不能用作文件名,未生成TXT文本"));
      EXPECT_EQ(site_.Hits(TestBook::ChapterPath(1)), chapterRequests);
    }
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(dir_.Written(), expectedFiles);
}

// Cut on a character boundary to the file system's limit: 83 characters of
// three UTF-8 bytes on Linux, 251 UTF-16 units on Windows.
TEST_F(HostileTest, ALongChineseNameIsCutToFitTheFileSystem) {
  if (test::UnderWine()) {
    GTEST_SKIP() << "wine keeps files on the Linux file system, whose 255 bytes hold only 85 "
                    "of the 255 units Windows allows";
  }
  std::string file = ".txt";
  while (FileNameLength("书" + file) <= kMaxFileNameLength) file = "书" + file;
  const Text name = Repeat(Gbk("书"), 300);
  ListBooks({name});
  ASSERT_EQ(Ui().Search("x"), 1);
  EXPECT_EQ(Ui().Export(0), Gbk("书籍:") + name + Gbk("的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / test::PathFromUtf8(file)), BookAs(name)));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{file});
}

TEST_F(HostileTest, ANameOfOnlySpacesIsRefused) {
  // the search drops every ASCII space of a result, so nothing is left
  ListBooks({"   "});
  ASSERT_EQ(Ui().Search("x"), 1);
  EXPECT_EQ(Ui().Cell(0, 1), "");
  EXPECT_EQ(Ui().Export(0), Gbk("书名不能用作文件名,未生成TXT文本"));
  EXPECT_TRUE(dir_.Written().empty());

  // A name with its spaces still in it, as a caller of the export may pass
  // one: trailing spaces and dots go, and nothing left means no file.
  const std::string address = site_.Base() + TestBook::BookPath();
  Control* buffer = Ui().controls().编辑框2;
  for (const Text& name : {Text("   "), Text(" . . "), Text(". .")}) {
    SCOPED_TRACE("\"" + name + "\"");
    const int chapterRequests = site_.Hits(TestBook::ChapterPath(1));
    const ExportReport report = ExportBook(address, name, buffer, settings_);
    EXPECT_FALSE(report.written);
    EXPECT_EQ(Ui().Status(), Gbk("书名不能用作文件名,未生成TXT文本"));
    EXPECT_EQ(site_.Hits(TestBook::ChapterPath(1)), chapterRequests);
  }
  EXPECT_TRUE(dir_.Written().empty());
  const ExportReport report = ExportBook(address, "a . .", buffer, settings_);
  EXPECT_TRUE(report.written);
  EXPECT_EQ(Ui().Status(), Gbk("书籍:a . .的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / "a.txt"), BookAs("a . .")));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"a.txt"});
}

// --- chapter titles and paths, as the catalogue gives them --------------------

TEST_F(HostileTest, ChapterTitlesReachTheFileAsTheyAre) {
  book_.titles = {"../../etc/x",          "/abs",    "CON", "a\\b", "\x01\x1b[31m",
                  Repeat(Gbk("章"), 150), "\x81\x5c"};
  book_.texts.resize(book_.titles.size(), "text");
  book_.cleaned.resize(book_.titles.size(), "text");
  book_.Publish(site_);
  ListBooks({Gbk("书")});
  ASSERT_EQ(Ui().Search("x"), 1);

  EXPECT_EQ(Ui().Export(0), Gbk("书籍:书的所有章节已生成TXT文本在程序目录下"));
  const std::vector<Text> statuses = Ui().Statuses();
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"书.txt"), book_.File()));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"书.txt"});
  for (const Text& title : book_.titles) {
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), Gbk("正在处理 《") + title + Gbk("》")),
              statuses.end());
  }
}

// Catalogue and chapter paths are put after the site's address: one that does
// not begin with a single "/" runs on into the host part and could send the
// request elsewhere ("@host:port/" makes the site's address a user name,
// "//host/" reads as another host to some clients, ".other.example/" lengthens
// the host name). Such a path is never fetched, from anywhere: a chapter counts
// as lost, a catalogue as missing. Here the other host and the site itself
// both serve something at each spelling, so a fetch would show.
TEST_F(HostileTest, APathCannotPointAtAnotherHost) {
  FaultySite other;
  const std::string otherHost = other.Base().substr(std::string("http://").size());
  other.Set("/evil.html", FaultySite::Ok(TestBook::ChapterPageWith("from elsewhere")));
  other.Set("/b/", FaultySite::Ok(book_.CataloguePage()));
  const std::string prefixes[] = {"@" + otherHost, "//" + otherHost, ".other.example",
                                  "127.0.0.1.other.example"};
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix);
    site_.Set(prefix + "/evil.html", FaultySite::Ok(TestBook::ChapterPageWith("from elsewhere")));
    site_.Set(prefix + "/b/", FaultySite::Ok(book_.CataloguePage()));
    ListBooks({Gbk("书")});
    ASSERT_EQ(Ui().Search("x"), 1);

    // a chapter
    Text catalogue = book_.CataloguePage();
    const std::string path = TestBook::ChapterPath(2);
    catalogue.replace(catalogue.find(path), path.size(), prefix + "/evil.html");
    site_.Set(TestBook::CataloguePath(), FaultySite::Ok(catalogue));
    EXPECT_EQ(Ui().Export(0), Gbk("书籍:书已生成TXT文本在程序目录下,其中1章获取失败"));
    EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"书.txt"), book_.File({2})));

    // the catalogue
    Text bookPage = book_.BookPage();
    bookPage.replace(bookPage.find("\"/b/\""), 5, "\"" + prefix + "/b/\"");
    site_.Set(TestBook::BookPath(), FaultySite::Ok(bookPage));
    EXPECT_EQ(Ui().Export(0), Gbk("书籍页面中找不到书的章节目录"));

    EXPECT_EQ(other.Hits("/evil.html"), 0);
    EXPECT_EQ(other.Hits("/b/"), 0);
    EXPECT_EQ(site_.Hits(prefix + "/evil.html"), 0);
    EXPECT_EQ(site_.Hits(prefix + "/b/"), 0);
    book_.Publish(site_);
  }
  EXPECT_EQ(other.ConnectionCount(), 0);
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"书.txt"});
}

// --- a huge search reply --------------------------------------------------------

TEST_F(HostileTest, ATenMegabyteSearchReply) {
  // one result with a 10 MB introduction among a thousand ordinary ones
  const std::string huge = Repeat("简介很长。", 10 * 1024 * 1024 / 15);
  std::string reply =
      test::SearchReply(site_.Base() + TestBook::BookPath(), std::vector<Text>(500, Gbk("书")));
  const std::string block = "<p class=\"result-game-item-desc\">";
  std::string tail =
      test::SearchReply(site_.Base() + TestBook::BookPath(), std::vector<Text>(500, Gbk("书")));
  reply.insert(reply.rfind(block) + block.size(), huge);
  reply += tail;
  ASSERT_GT(reply.size(), 10u << 20);
  ServeSearch(reply);

  EXPECT_EQ(Ui().Search("x"), 1000);
  EXPECT_EQ(Ui().Status(), Gbk("搜索完成!"));
  EXPECT_TRUE(SameBytes(Ui().Cell(499, 2), Gbk(huge + "简介")));
  EXPECT_EQ(Ui().Cell(500, 2), Gbk("简介"));
  // the list still works: export from it
  EXPECT_EQ(Ui().Export(999), Gbk("书籍:书的所有章节已生成TXT文本在程序目录下"));
}

// --- markers in an order no honest page has --------------------------------------

TEST_F(HostileTest, SearchMarkersInASurprisingOrder) {
  const std::string address = site_.Base() + TestBook::BookPath();
  auto fields = [&](const std::string& name) {
    return " <a href=\"" + address + "\" title=\"" + name +
           "\" class=\"x\">x</a><p class=\"result-game-item-desc\">简介</p>"
           "<p><span>作者：</span><span>某人</span></p> ";
  };
  const std::string start = "result-game-item-detail";
  const std::string end = "更新状态：</span>";
  struct Case {
    const char* label;
    std::string reply;
    std::vector<std::string> names;  // column 1 of each row, UTF-8
  } cases[] = {
      {"end before start", end + start + fields("甲") + end, {"甲"}},
      {"nested start markers", start + start + fields("甲") + end, {"甲"}},
      {"a start inside a block", start + fields("甲") + start + fields("乙") + end, {"甲"}},
      {"last block without its end", start + fields("甲") + end + start + fields("乙"), {"甲"}},
      {"end markers only", end + end + end, {}},
      {"start markers only", start + start + start, {}},
      {"empty block", start + end + start + fields("乙") + end, {"乙"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ServeSearch(c.reply);
    ASSERT_EQ(Ui().Search("x"), static_cast<int>(c.names.size()));
    EXPECT_EQ(Ui().Status(),
              c.names.empty() ? Gbk("搜索完成!没有找到与x有关的小说") : Gbk("搜索完成!"));
    for (int row = 0; row < static_cast<int>(c.names.size()); ++row) {
      EXPECT_EQ(Ui().Cell(row, 0), address);
      EXPECT_EQ(Ui().Cell(row, 1), Gbk(c.names[row]));
    }
  }
}

TEST_F(HostileTest, AResultMissingHalfItsMarkersExportsNothing) {
  const std::string start = "<div class=\"result-game-item-detail\">";
  const std::string end = "<p><span>更新状态：</span>完本</p></div>";
  ServeSearch(
      // no address: the link lacks its title
      start + "<a href=\"" + site_.Base() + TestBook::BookPath() + "\">x</a>" + end +
      // no name: the title has nothing after it
      start + "<a href=\"" + site_.Base() + TestBook::BookPath() + "\"title=\"" + end);
  ASSERT_EQ(Ui().Search("x"), 2);
  EXPECT_EQ(Ui().Cell(0, 0), "");
  EXPECT_EQ(Ui().Cell(0, 2), Gbk("暂无简介"));
  EXPECT_EQ(Ui().Cell(1, 0), site_.Base() + TestBook::BookPath());
  EXPECT_EQ(Ui().Cell(1, 1), "");

  EXPECT_EQ(Ui().Export(0), Gbk("无法获取书籍页面,请稍后重试"));
  EXPECT_EQ(Ui().Export(1), Gbk("书名不能用作文件名,未生成TXT文本"));
  EXPECT_TRUE(dir_.Written().empty());
}

TEST_F(HostileTest, CatalogueAndChapterMarkersInASurprisingOrder) {
  // the catalogue: an end marker first, an entry inside an entry, one without
  // its end; the chapter: its end marker before its start
  const Text end = "<span></span></a></li>";
  site_.Set(TestBook::CataloguePath(),
            FaultySite::Ok(end + "<li><a href=<li><a href='/b/1.html'>" + book_.titles[0] + end +
                           "<li><a href='/b/2.html'>" + book_.titles[1] + end +
                           "<li><a href='/b/3.html'>lost"));
  site_.Set(TestBook::ChapterPath(2), FaultySite::Ok("</div>" + book_.ChapterPage(2)));
  ListBooks({Gbk("书")});
  ASSERT_EQ(Ui().Search("x"), 1);

  EXPECT_EQ(Ui().Export(0), Gbk("书籍:书的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"书.txt"), book_.File()));
  EXPECT_EQ(site_.Hits("/b/3.html"), 0);
}

}  // namespace
}  // namespace vellumara
