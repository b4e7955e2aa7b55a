// The export against a site that misbehaves: through the window
// without a window system, with short limits so that every fault plays out in seconds.
// Whatever happens, the export ends, keeps what a retry can get back, counts
// what it cannot, and touches nothing but its own file in the output directory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/commands.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/faulty_site.h"
#include "support/file_hold.h"
#include "support/host.h"
#include "support/scratch_dir.h"
#include "support/site_settings.h"
#include "support/write_protect.h"
#include "text/codepage.h"
#include "text/files.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;
using test::FaultySite;
using test::Gbk;
using test::ReadWholeFile;
using test::SameBytes;
using test::ScratchDir;
using test::TestBook;
using Reply = FaultySite::Reply;
using ChunkCut = FaultySite::ChunkCut;

constexpr std::string_view kOldContent = "an earlier export of this book, which must survive\r\n";

// The statuses of a search, in order, ending with `last`.
std::vector<Text> SearchStatuses(const Text& last) { return {Gbk("正在搜索中."), last}; }

// The statuses of an export of book that got as far as its chapters, in
// order, ending with `last`.
std::vector<Text> ExportStatuses(const TestBook& book, const Text& last) {
  std::vector<Text> statuses = {Gbk("正在打开书籍:") + book.name + Gbk(",请稍候"),
                                Gbk("已查找到") + book.name + Gbk("的所有章节,请等待程序处理"),
                                Gbk("程序正在解析") + book.name + Gbk("的所有章节,请耐心等待")};
  for (const Text& title : book.titles) statuses.push_back(Gbk("正在处理 《") + title + Gbk("》"));
  statuses.push_back(last);
  return statuses;
}

// Every pause the export asked for before a retry, in milliseconds; the
// export itself does not wait.
class PauseLog {
 public:
  std::function<void(std::chrono::milliseconds)> Recorder() {
    return [this](std::chrono::milliseconds pause) {
      std::lock_guard lock(mutex_);
      pauses_.push_back(static_cast<int>(pause.count()));
    };
  }
  std::vector<int> Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
};

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 3 s: room for a server thread that a busy machine lets wait
    settings_ = test::LoopbackSettings(site_.Base(), dir_.Out(), 3);
    settings_.limits.maxBodyBytes = 256 << 10;
    settings_.limits.maxRedirects = 3;
    settings_.firstRetryPauseMs = 10;
    settings_.maxRetryAfterSeconds = 2;
    settings_.pause = pauses_.Recorder();
    book_ = TestBook::Make(Gbk("故障之书"), 3);
    book_.Publish(site_);
    ListBook();
  }

  // ListBook: the search service lists book_ as its one result.
  void ListBook() {
    site_.Set("/cse/search",
              FaultySite::Ok(test::SearchReply(site_.Base() + TestBook::BookPath(), {book_.name}),
                             "text/html; charset=utf-8"));
  }

  FakeWindow& Ui() {
    if (!ui_) {
      ui_ = std::make_unique<FakeWindow>();
      AttachCommands(ui_->controls(), settings_);
    }
    return *ui_;
  }

  // Export: searches, picks the one result and exports it; the final status.
  Text Export(std::chrono::seconds limit = std::chrono::seconds(300)) {
    EXPECT_EQ(Ui().Search("故障"), 1) << GbkToUtf8(Ui().Status());
    exportFrom_ = Ui().Statuses().size();
    return Ui().Export(0, limit);
  }
  // ExportStatusesSeen: the statuses the last export showed.
  std::vector<Text> ExportStatusesSeen() const {
    const std::vector<Text> all = ui_->Statuses();
    return std::vector<Text>(all.begin() + static_cast<std::ptrdiff_t>(exportFrom_), all.end());
  }

  fs::path BookFile() const { return dir_.Out() / u8"故障之书.txt"; }
  void PlantOldFile() const { std::ofstream(BookFile(), std::ios::binary) << kOldContent; }
  std::vector<std::string> Written() const { return dir_.Written(); }

  Text Done() const { return Gbk("书籍:故障之书的所有章节已生成TXT文本在程序目录下"); }
  Text PartlyDone(int failed) const {
    return Gbk("书籍:故障之书已生成TXT文本在程序目录下,其中") + std::to_string(failed) +
           Gbk("章获取失败");
  }

  FaultySite site_;
  ScratchDir dir_;
  PauseLog pauses_;
  SiteSettings settings_;
  TestBook book_;
  std::unique_ptr<FakeWindow> ui_;
  std::size_t exportFrom_ = 0;
};

// A fault of one chapter page, made from the page it spoils.
struct ChapterFault {
  const char* name;
  std::function<Reply(const Text& page)> reply;
  int requests;  // the chapter's requests in all; 0: not checked
  // the pauses asked for before its retries, in ms; none: at least one
  std::optional<std::vector<int>> pauses;
  int times = 1;  // how often the fault plays before the page comes, where it does
};

std::string FaultName(const ::testing::TestParamInfo<ChapterFault>& info) {
  return info.param.name;
}
void PrintTo(const ChapterFault& fault, std::ostream* out) { *out << fault.name; }

TEST_F(FaultsTest, AFaultFreeSiteGivesTheWholeBook) {
  PlantOldFile();
  EXPECT_EQ(Export(), Done());
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  EXPECT_EQ(ExportStatusesSeen(), ExportStatuses(book_, Done()));
  // the bar shows the chapters done out of all, then goes
  using P = FakeWindow::Progress;
  EXPECT_EQ(Ui().ProgressShown(), (std::vector<P>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 0}}));
  EXPECT_TRUE(pauses_.Pauses().empty());
}

// --- faults a retry gets past: the file equals the fault-free one ------------

class RecoverableFault : public FaultsTest, public ::testing::WithParamInterface<ChapterFault> {};

TEST_P(RecoverableFault, FileEqualsTheFaultFreeOne) {
  const ChapterFault& fault = GetParam();
  site_.Set(TestBook::ChapterPath(2),
            FaultySite::First(fault.times, fault.reply(book_.ChapterPage(2)),
                              FaultySite::Ok(book_.ChapterPage(2))));
  PlantOldFile();  // replaced whole

  EXPECT_EQ(Export(), Done());
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  if (fault.requests > 0) {
    EXPECT_EQ(site_.Hits(TestBook::ChapterPath(2)), fault.requests);
  }
  if (fault.pauses) {
    EXPECT_EQ(pauses_.Pauses(), *fault.pauses);
  } else {
    EXPECT_FALSE(pauses_.Pauses().empty()) << "the export never tried again itself";
  }
}

const ChapterFault kRecoverable[] = {
    {"reset_in_the_body", [](const Text& page) { return FaultySite::ResetMidBody(page); }, 2,
     std::vector{10}},
    {"body_short_of_its_length", [](const Text& page) { return FaultySite::CutShort(page); }, 2,
     std::vector{10}},
    // On a reused connection the HTTP library itself tries once more at once;
    // a second silent close is the export's to retry.
    {"closed_without_reply_twice", [](const Text&) { return FaultySite::Silent(); }, 3,
     std::nullopt, 2},
    // the server's wait is longer than ours
    {"status_503_retry_after_1",
     [](const Text&) { return FaultySite::Status(503, "Retry-After: 1\r\n"); }, 2,
     std::vector{1000}},
    {"status_429_retry_after_0",
     [](const Text&) { return FaultySite::Status(429, "Retry-After: 0\r\n"); }, 2, std::vector{10}},
    {"status_408", [](const Text&) { return FaultySite::Status(408); }, 2, std::vector{10}},
    {"status_500", [](const Text&) { return FaultySite::Status(500); }, 2, std::vector{10}},
    {"status_502", [](const Text&) { return FaultySite::Status(502); }, 2, std::vector{10}},
    {"status_504", [](const Text&) { return FaultySite::Status(504); }, 2, std::vector{10}},
    {"stall_until_the_stall_limit", [](const Text&) { return FaultySite::Stall(); }, 2,
     std::vector{10}},
    // closed before the last, empty chunk: a cut page, not a whole one
    {"chunked_cut_at_a_chunk_boundary",
     [](const Text& page) { return FaultySite::ChunkedCut(page, ChunkCut::kAtABoundary); }, 2,
     std::vector{10}},
    {"chunked_cut_inside_a_chunk",
     [](const Text& page) { return FaultySite::ChunkedCut(page, ChunkCut::kInsideAChunk); }, 2,
     std::vector{10}},
};
INSTANTIATE_TEST_SUITE_P(Chapter, RecoverableFault, ::testing::ValuesIn(kRecoverable), FaultName);

// --- faults no retry mends: a marked gap, counted, and the export goes on -----

class LastingFault : public FaultsTest, public ::testing::WithParamInterface<ChapterFault> {};

TEST_P(LastingFault, LeavesAMarkedGapThatTheStatusCounts) {
  const ChapterFault& fault = GetParam();
  site_.Set(TestBook::ChapterPath(2), fault.reply(book_.ChapterPage(2)));
  PlantOldFile();  // replaced whole

  EXPECT_EQ(Export(), PartlyDone(1));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File({2})));
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  if (fault.requests > 0) {
    EXPECT_EQ(site_.Hits(TestBook::ChapterPath(2)), fault.requests);
  }
  if (fault.pauses) {
    EXPECT_EQ(pauses_.Pauses(), *fault.pauses);
  }
}

// three tries in all: a pause before the second and a longer one before the third
const std::vector<int> kTwoPauses{10, 20};
const std::vector<int> kNoPause{};

const ChapterFault kLasting[] = {
    // transient each time: three tries in all
    {"reset_in_the_body", [](const Text& page) { return FaultySite::ResetMidBody(page); }, 3,
     kTwoPauses},
    {"body_short_of_its_length", [](const Text& page) { return FaultySite::CutShort(page); }, 3,
     kTwoPauses},
    {"status_500", [](const Text&) { return FaultySite::Status(500); }, 3, kTwoPauses},
    {"status_503_retry_after_1",
     [](const Text&) { return FaultySite::Status(503, "Retry-After: 1\r\n"); }, 3,
     std::vector{1000, 1000}},
    // a wait longer than we are willing to give is not waited for
    {"status_503_retry_after_a_day",
     [](const Text&) { return FaultySite::Status(503, "Retry-After: 86400\r\n"); }, 3, kTwoPauses},
    {"stall_until_the_stall_limit", [](const Text&) { return FaultySite::Stall(); }, 3, kTwoPauses},
    // the HTTP library may add tries of its own on a reused connection
    {"closed_without_reply", [](const Text&) { return FaultySite::Silent(); }, 0, kTwoPauses},
    // not worth a second try
    {"status_404", [](const Text&) { return FaultySite::Status(404); }, 1, kNoPause},
    {"body_over_the_cap",
     [](const Text& page) {
       Text big = page;
       big.insert(big.find("</div>"), std::string(300 << 10, 'x'));
       return FaultySite::Ok(big);
     },
     1, kNoPause},
    {"endless_body_without_length", [](const Text&) { return FaultySite::Endless(); }, 1, kNoPause},
    // the first request and three redirects
    {"redirect_loop", [](const Text&) { return FaultySite::Redirect(TestBook::ChapterPath(2)); }, 4,
     kNoPause},
    {"page_without_the_text_markers",
     [](const Text&) { return FaultySite::Ok("<html><body>nothing here</body></html>"); }, 1,
     kNoPause},
};
INSTANTIATE_TEST_SUITE_P(Chapter, LastingFault, ::testing::ValuesIn(kLasting), FaultName);

TEST_F(FaultsTest, SeveralFaultsInOneBookAreCountedTogether) {
  book_ = TestBook::Make(Gbk("故障之书"), 6);
  book_.Publish(site_);
  site_.Set(TestBook::ChapterPath(2), FaultySite::Status(404));
  site_.Set(TestBook::ChapterPath(3), FaultySite::ResetMidBody(book_.ChapterPage(3)));
  site_.Set(TestBook::ChapterPath(4),
            FaultySite::Once(FaultySite::Status(500), FaultySite::Ok(book_.ChapterPage(4))));
  site_.Set(TestBook::ChapterPath(5), FaultySite::Redirect(TestBook::ChapterPath(5)));

  EXPECT_EQ(Export(), PartlyDone(3));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File({2, 3, 5})));
}

// With the shipped settings: 1 s before the second try, 2 s before the third,
// or the server's Retry-After instead when it is longer and at most 10 s.
TEST_F(FaultsTest, RetryPausesOfTheShippedSettings) {
  const SiteSettings shipped;
  settings_.pageTries = shipped.pageTries;
  settings_.firstRetryPauseMs = shipped.firstRetryPauseMs;
  settings_.maxRetryAfterSeconds = shipped.maxRetryAfterSeconds;
  struct Case {
    const char* label;
    std::string retryAfter;  // the header line, if any
    std::vector<int> pauses;
  } const cases[] = {
      {"no Retry-After", "", {1000, 2000}},
      {"shorter than ours", "Retry-After: 1\r\n", {1000, 2000}},
      {"between ours", "Retry-After: 5\r\n", {5000, 5000}},
      {"the longest waited for", "Retry-After: 10\r\n", {10000, 10000}},
      {"too long to wait for", "Retry-After: 11\r\n", {1000, 2000}},
      {"a date", "Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n", {1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PauseLog log;
    settings_.pause = log.Recorder();
    ui_.reset();  // a window with these settings
    site_.Set(TestBook::ChapterPath(2), FaultySite::Status(503, c.retryAfter));
    EXPECT_EQ(Export(), PartlyDone(1));
    EXPECT_EQ(site_.Hits(TestBook::ChapterPath(2)), 3);
    EXPECT_EQ(log.Pauses(), c.pauses);
  }
}

// Only losses in a row end the export early: a chapter that comes in between
// starts the count again.
TEST_F(FaultsTest, LostChaptersApartDoNotStopTheExport) {
  settings_.maxFailuresInARow = 2;
  book_ = TestBook::Make(Gbk("故障之书"), 8);
  book_.Publish(site_);
  for (int lost : {1, 3, 5, 6}) site_.Set(TestBook::ChapterPath(lost), FaultySite::Status(404));

  // 5 and 6 are two in a row: 7 and 8 are not asked for and count as lost
  EXPECT_EQ(Export(), PartlyDone(6));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File({1, 3, 5, 6, 7, 8})));
  for (int asked : {2, 4}) EXPECT_GE(site_.Hits(TestBook::ChapterPath(asked)), 1) << asked;
  for (int skipped : {7, 8}) EXPECT_EQ(site_.Hits(TestBook::ChapterPath(skipped)), 0) << skipped;
  // the giving up shows once, at the first chapter not asked for
  std::vector<Text> expected = ExportStatuses(book_, PartlyDone(6));
  const auto seventh = std::find(expected.begin(), expected.end(), Gbk("正在处理 《第7章 风》"));
  ASSERT_NE(seventh, expected.end());
  expected.insert(seventh + 1, Gbk("网站连续2章无法获取,其余2章不再请求"));
  EXPECT_EQ(ExportStatusesSeen(), expected);
}

// A reply that keeps trickling in never trips the stall limit, so only the
// limit on the whole exchange ends it.
TEST_F(FaultsTest, AReplyThatTricklesForEverEnds) {
  settings_.limits.totalSeconds = 2;
  site_.Set(TestBook::ChapterPath(2), FaultySite::Drip());
  PlantOldFile();
  EXPECT_EQ(Export(), PartlyDone(1));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File({2})));
}

// --- the book page or the catalogue cannot be had: no file at all -------------

struct PageFault {
  const char* name;
  std::string path;
  Reply reply;
  const char* status;  // UTF-8
};

void PrintTo(const PageFault& fault, std::ostream* out) { *out << fault.name; }

class PageFaults : public FaultsTest, public ::testing::WithParamInterface<PageFault> {};

TEST_P(PageFaults, EndTheExportAndLeaveTheOldFileAlone) {
  const PageFault& fault = GetParam();
  site_.Set(fault.path, fault.reply);
  PlantOldFile();

  EXPECT_EQ(Export(), Gbk(fault.status));
  EXPECT_EQ(ReadWholeFile(BookFile()), kOldContent);
  EXPECT_EQ(Ui().ProgressShown(), std::vector<FakeWindow::Progress>{});
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(1)), 0);
}

const PageFault kPageFaults[] = {
    {"book_page_404", TestBook::BookPath(), FaultySite::Status(404), "无法获取书籍页面,请稍后重试"},
    {"book_page_stalls", TestBook::BookPath(), FaultySite::Stall(), "无法获取书籍页面,请稍后重试"},
    {"book_page_reset", TestBook::BookPath(), FaultySite::ResetMidBody(std::string(4000, 'x')),
     "无法获取书籍页面,请稍后重试"},
    {"book_page_endless", TestBook::BookPath(), FaultySite::Endless(),
     "无法获取书籍页面,请稍后重试"},
    {"catalogue_503", TestBook::CataloguePath(), FaultySite::Status(503, "Retry-After: 1\r\n"),
     "无法获取章节目录,请稍后重试"},
    {"catalogue_endless", TestBook::CataloguePath(), FaultySite::Endless(),
     "无法获取章节目录,请稍后重试"},
    {"catalogue_redirect_loop", TestBook::CataloguePath(),
     FaultySite::Redirect(TestBook::CataloguePath()), "无法获取章节目录,请稍后重试"},
    {"catalogue_cut_short", TestBook::CataloguePath(), FaultySite::CutShort(std::string(4000, 'x')),
     "无法获取章节目录,请稍后重试"},
    {"book_page_without_catalogue_link", TestBook::BookPath(),
     FaultySite::Ok("<html><body><span class=\"btn\">no link here</span></body></html>"),
     "书籍页面中找不到故障之书的章节目录"},
};
INSTANTIATE_TEST_SUITE_P(Book, PageFaults, ::testing::ValuesIn(kPageFaults),
                         [](const ::testing::TestParamInfo<PageFault>& info) {
                           return info.param.name;
                         });

// A catalogue cut off before its last chunk is no shorter catalogue: it is
// asked for again, and the complete file of the book stays as it is.
TEST_F(FaultsTest, ACatalogueCutOffInItsChunksNeverShortensTheBook) {
  for (const ChunkCut cut : {ChunkCut::kAtABoundary, ChunkCut::kInsideAChunk}) {
    SCOPED_TRACE(cut == ChunkCut::kAtABoundary ? "at a chunk boundary" : "inside a chunk");
    site_.Set(TestBook::CataloguePath(), FaultySite::ChunkedCut(book_.CataloguePage(), cut));
    std::ofstream(BookFile(), std::ios::binary) << book_.File();

    EXPECT_EQ(Export(), Gbk("无法获取章节目录,请稍后重试"));
    EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
    EXPECT_EQ(site_.Hits(TestBook::CataloguePath()), settings_.pageTries);
    EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  }
}

// --- the search service misbehaves: a status that says how ----------------------

struct SearchFault {
  const char* name;
  Reply reply;
  const char* status;  // UTF-8
};

void PrintTo(const SearchFault& fault, std::ostream* out) { *out << fault.name; }

class SearchFaults : public FaultsTest, public ::testing::WithParamInterface<SearchFault> {};

TEST_P(SearchFaults, EndTheSearchWithoutRows) {
  const SearchFault& fault = GetParam();
  site_.Set("/cse/search", fault.reply);
  EXPECT_EQ(Ui().Search("故障"), 0);
  EXPECT_EQ(Ui().Statuses(), SearchStatuses(Gbk(fault.status)));
  EXPECT_TRUE(Ui().Idle());
}

const std::string kSearchPage =
    test::SearchReply("http://127.0.0.1:1/b/book.html", std::vector<Text>(50, "x"));

const SearchFault kSearchFaults[] = {
    {"reply_cut_short", FaultySite::CutShort(kSearchPage), "搜索失败!搜索结果接收不完整"},
    {"reply_reset", FaultySite::ResetMidBody(kSearchPage), "搜索失败!搜索结果接收不完整"},
    {"reply_chunked_cut_at_a_chunk_boundary",
     FaultySite::ChunkedCut(kSearchPage, ChunkCut::kAtABoundary, "text/html; charset=utf-8"),
     "搜索失败!搜索结果接收不完整"},
    {"reply_chunked_cut_inside_a_chunk",
     FaultySite::ChunkedCut(kSearchPage, ChunkCut::kInsideAChunk, "text/html; charset=utf-8"),
     "搜索失败!搜索结果接收不完整"},
    {"reply_without_end", FaultySite::Endless(), "搜索失败!搜索结果接收不完整"},
    {"status_503", FaultySite::Status(503), "搜索失败!搜索服务器返回错误 503"},
    {"closed_without_reply", FaultySite::Silent(), "搜索失败!无法连接搜索服务器"},
};
INSTANTIATE_TEST_SUITE_P(Search, SearchFaults, ::testing::ValuesIn(kSearchFaults),
                         [](const ::testing::TestParamInfo<SearchFault>& info) {
                           return info.param.name;
                         });

TEST_F(FaultsTest, ASearchServiceThatRefusesConnections) {
  const test::ClosedPort closed;
  settings_.searchEndpoint = closed.Url("/cse/search?q=");
  EXPECT_EQ(Ui().Search("故障"), 0);
  EXPECT_EQ(Ui().Statuses(), SearchStatuses(Gbk("搜索失败!无法连接搜索服务器")));
  EXPECT_TRUE(Ui().Idle());
}

// --- where the file goes, and when it cannot -------------------------------------

// Without an output directory of its own the book goes next to the program.
TEST_F(FaultsTest, TheDefaultOutputDirectoryIsTheProgramsOwn) {
  settings_.outputDirectory.clear();
  // a name of this process only: tests run side by side in one directory
  book_ = TestBook::Make(Gbk("默认目录之书") + std::to_string(::getpid()), 2);
  book_.Publish(site_);
  ListBook();
  const fs::path file =
      test::PathFromUtf8(RunDirectory()) / test::PathFromUtf8(GbkToUtf8(book_.name) + ".txt");
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove{file};

  EXPECT_EQ(Export(), Gbk("书籍:") + book_.name + Gbk("的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(file), book_.File()));
  EXPECT_TRUE(Written().empty());
}

// A directory the program may not write into, also when it runs as root.
TEST_F(FaultsTest, AWriteRefusedForLackOfPermissionKeepsTheOldFile) {
  PlantOldFile();
  const test::WriteProtect guard(dir_.Out());
  if (!guard.ok()) GTEST_SKIP() << guard.why();

  EXPECT_EQ(Export(), Gbk("书籍:故障之书的TXT文本无法写入程序目录"));
  EXPECT_EQ(ReadWholeFile(BookFile()), kOldContent);
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
}

// A word processor or an e-reader holds the book open and lets nobody replace
// it: the old file stays as it was, and the status says why and where.
TEST_F(FaultsTest, ABookFileHeldOpenByAnotherProgramStaysAsItWas) {
  PlantOldFile();
  const test::FileHold hold(BookFile());
  if (!hold.ok()) GTEST_SKIP() << hold.why();

  const Text path =
      Utf8ToText(ShownPath(settings_.outputDirectory + "/" + test::Utf8Of(BookFile().filename())));
  EXPECT_EQ(Export(), Gbk("文件正被其他程序使用:") + path);
  EXPECT_EQ(Ui().StatusTip(), path);
  EXPECT_EQ(ReadWholeFile(BookFile()), kOldContent);
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
}

// The window closed just as the book was to be written: its buffer hands back
// nothing, and that must not replace the book's file with an empty one.
TEST_F(FaultsTest, AWindowClosedBeforeTheWriteLeavesTheOldFile) {
  PlantOldFile();
  Ui().SetCallHook([this](std::string_view call) {
    if (call == "EditTakeText") ui_->EditClear(ui_->controls().编辑框2);
  });
  (void)Export();
  EXPECT_EQ(ReadWholeFile(BookFile()), kOldContent);
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
}

// --- bytes that are no proper code page 936 ------------------------------------

// Bytes that hold no character come in as "?", so nothing of them can hide a
// marker or reach a book as garbage; 0x80 is the euro sign and stays 0x80 in a
// code page 936 book.
TEST_F(FaultsTest, InvalidBytesInAChapterBecomeQuestionMarks) {
  // 0xFF leads no character, 0x7F is never a second byte; the page ends with
  // a lone lead byte
  const Text odd =
      "ab\x80"
      "c\xff"
      "d\x81\x7f";
  site_.Set(TestBook::ChapterPath(2),
            FaultySite::Ok(TestBook::ChapterPageWith(odd + "&nbsp;e<br />f") + "\x81"));
  book_.cleaned[1] =
      "ab\x80"
      "c??"
      " e\r\nf";

  EXPECT_EQ(Export(), Done());
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
}

// A lead byte right before a marker must not swallow the marker's first byte.
// No second byte lies below 0x40, so such a byte is a broken character and
// comes out as '?', and the catalogue entry and the chapter text both survive.
TEST_F(FaultsTest, ALoneLeadByteBeforeAMarkerLosesNothing) {
  TestBook served = book_;
  served.texts[1] += "\x81";
  served.titles[1] += "\xb0";
  served.Publish(site_);
  book_.cleaned[1] += "?";
  book_.titles[1] += "?";

  EXPECT_EQ(Export(), Done());
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
}

// --- a long catalogue ---------------------------------------------------------

TEST_F(FaultsTest, ACatalogueOfTenThousandEntries) {
  book_ = TestBook::Make(Gbk("故障之书"), 10000);
  settings_.limits.maxBodyBytes = 4 << 20;  // the catalogue alone is 600 KB
  book_.Publish(site_);
  site_.Set(TestBook::ChapterPath(5000), FaultySite::Status(404));

  // several times slower under the sanitizers: a hang is left to the test
  // runner's time-out
  EXPECT_EQ(Export(std::chrono::hours(1)), PartlyDone(1));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File({5000})));
  EXPECT_EQ(Written(), std::vector<std::string>{"故障之书.txt"});
  ASSERT_FALSE(ui_->ProgressShown().empty());
  EXPECT_LT(ui_->ProgressShown().back().total, 1);  // the bar is hidden again
}

}  // namespace
}  // namespace vellumara
