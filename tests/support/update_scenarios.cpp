/*
 * Serves a book whose chapters change between runs and drives the update scenarios against it.
 * LiveBook::Publish sets every page on the FaultySite from the chapter list and the lost set, and
 * Asked turns the site's hit counts back into the list of paths fetched. BookUpdates builds the
 * settings and the search reply once, and each RunOnce publishes before handing one run to the
 * front end's RunIn. Fresh runs into a scratch folder and then publishes again, so its fetches
 * never mix with the counts the scenarios compare against Chapters.
 */
#include "support/update_scenarios.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "support/bytes.h"
#include "support/host.h"
#include "support/site_settings.h"

namespace vellumara::test {

// Every id ever published is first set to 404, then each current chapter overrides it, so a
// dropped page answers 404 while a kept one is served again. The catalogue lists chapters in
// vector order, which is how an inserted chapter lands between the others.
void LiveBook::Publish(FaultySite& site) {
  site.Set(TestBook::BookPath(), FaultySite::Ok(page_.BookPage()));
  Text catalogue = "<html><body><ul>\r\n";
  for (const Chapter& c : chapters_) {
    catalogue += "<li><a href='" + PathOf(c.id) + "'>" + c.title + "<span></span></a></li>\r\n";
  }
  site.Set(TestBook::CataloguePath(), FaultySite::Ok(catalogue + "</ul></body></html>"));
  for (const int id : published_) site.Set(PathOf(id), FaultySite::Status(404));
  for (const Chapter& c : chapters_) {
    published_.insert(c.id);
    site.Set(PathOf(c.id), lost_.contains(c.id) ? FaultySite::Status(503)
                                                : FaultySite::Ok(TestBook::ChapterPageWith(c.raw)));
  }
}

// published_ is a std::set, so chapters come out in ascending id whatever their place in the book,
// and a page hit twice appears twice.
std::vector<std::string> LiveBook::Asked(const FaultySite& site) const {
  std::vector<std::string> asked;
  for (const std::string& path : {TestBook::BookPath(), TestBook::CataloguePath()}) {
    for (int n = site.Hits(path); n > 0; --n) asked.push_back(path);
  }
  for (const int id : published_) {
    for (int n = site.Hits(PathOf(id)); n > 0; --n) asked.push_back(PathOf(id));
  }
  return asked;
}

// pageTries 1 makes a 503 chapter fail on its first try, so a lost chapter stays missing from that
// run.
BookUpdates::BookUpdates() : book_(Gbk("长路")) {
  settings_ = LoopbackSettings(site_.Base(), dir_.Out());
  settings_.pageTries = 1;
  site_.Set("/cse/search",
            FaultySite::Ok(SearchReply(site_.Base() + TestBook::BookPath(), {book_.Name()}),
                           "text/html; charset=utf-8"));
  for (int id = 1; id <= 12; ++id) book_.Chapters().push_back(Numbered(id));
}

Seen BookUpdates::RunOnce() {
  book_.Publish(site_);
  Seen run = RunIn(settings_, "长路");
  EXPECT_EQ(run.rows, 1);
  return run;
}

// Only the output folder differs from settings_, so both runs see the same site.
std::string BookUpdates::Fresh() {
  ScratchDir elsewhere;
  SiteSettings settings = settings_;
  settings.outputDirectory = Utf8Of(elsewhere.Out());
  book_.Publish(site_);
  const Seen run = RunIn(settings, "长路");
  book_.Publish(site_);
  const std::filesystem::path file = elsewhere.Out() / u8"长路.txt";
  EXPECT_TRUE(std::filesystem::exists(file)) << "a fresh export wrote nothing";
  return ReadWholeFile(file);
}

Chapter BookUpdates::Numbered(int id) {
  const std::string n = std::to_string(id);
  return {id, Gbk("第" + n + "章 路"),
          Gbk("第" + n + "章走了很远。") + "<br />&nbsp;&nbsp;" + Gbk("天黑了。")};
}

// For {9, 5} this gives the book page, the catalogue, /b/5.html and /b/9.html.
std::vector<std::string> BookUpdates::Chapters(std::initializer_list<int> ids) {
  std::vector<std::string> asked = {TestBook::BookPath(), TestBook::CataloguePath()};
  std::vector<int> sorted(ids);
  std::sort(sorted.begin(), sorted.end());
  for (const int id : sorted) asked.push_back(LiveBook::PathOf(id));
  return asked;
}

bool BookUpdates::Shown(const Seen& run, const Text& status) {
  return std::find(run.statuses.begin(), run.statuses.end(), status) != run.statuses.end();
}

void BookUpdates::EachRunAsksOnlyForWhatTheFileLacks() {
  // the first run loses chapters 5 and 9
  book_.Lost() = {5, 9};
  Seen run = RunOnce();
  EXPECT_EQ(run.cell, Gbk("缺2章"));
  EXPECT_EQ(run.cellTip, "第5章 路\n第9章 路");  // what the next run will ask for
  EXPECT_EQ(Asked(), Chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // the site heals: a new run asks for those two alone and writes the whole
  // book
  book_.Lost().clear();
  run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({5, 9}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有10章,只获取其余2章")));
  EXPECT_EQ(run.status, Gbk("书籍:长路的所有章节已生成TXT文本在程序目录下"));
  EXPECT_EQ(run.cell, Gbk("已生成"));
  EXPECT_EQ(run.cellTip, "");
  EXPECT_TRUE(SameBytes(ReadWholeFile(File()), Fresh()));

  // three new chapters at the end, and one put in between 6 and 7
  std::vector<Chapter>& chapters = book_.Chapters();
  for (int id = 13; id <= 15; ++id) chapters.push_back(Numbered(id));
  // Index 6 is just after chapter 6, because ids 1 to 6 fill indices 0 to 5.
  chapters.insert(chapters.begin() + 6, Chapter{16, Gbk("第六章半 岔路"), Gbk("插进来的一章。")});
  run = RunOnce();
  EXPECT_EQ(Asked(), Chapters({13, 14, 15, 16}));
  EXPECT_TRUE(Shown(run, Gbk("书籍:长路已有12章,只获取其余4章")));
  EXPECT_TRUE(SameBytes(ReadWholeFile(File()), Fresh()));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"长路.txt"});
}

void BookUpdates::EachForeignOrChangedFileIsReplaced() {
  const std::string fresh = Fresh();
  std::vector<PlantedFile> cases = ForeignFiles();
  for (PlantedFile& c : FilesChangedByHand(fresh)) cases.push_back(std::move(c));
  ExpectEach(cases, fresh);
}

std::vector<PlantedFile> BookUpdates::ForeignFiles() {
  const std::vector<std::string> everything = Chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  return {
      {"another book of the same name", Gbk("长路\r\n\r\n\r\n\r\n第一回 别处\r\n\r\n别的书。"),
       everything},
      {"another name", Gbk("短路\r\n\r\n\r\n\r\n第1章 路\r\n\r\n第1章走了很远。"), everything},
      {"no book at all", "\xEF\xBB\xBFplain notes", everything},
  };
}

std::vector<PlantedFile> BookUpdates::FilesChangedByHand(const std::string& whole) {
  const std::string fifth = Gbk("\r\n\r\n第5章 路\r\n\r\n");
  const std::string ninth = Gbk("\r\n\r\n第9章 路");
  std::string edited = whole;
  // fifth takes in the line breaks around chapter 5's header, so only that header's title changes.
  edited.replace(edited.find(fifth), fifth.size(), Gbk("\r\n\r\n第五章 路\r\n\r\n"));
  // ninth starts with four bytes of line breaks, then 第 takes two bytes in GBK and 9 takes one. So
  // +7 keeps 第9 and +5 keeps half of 第.
  return {
      // the edited header lies in chapter 4's text now, as a dropped one would
      {"one title edited", edited, Chapters({4, 5})},
      // chapter 8 ends in part of the next header: it may be cut short
      {"cut inside a header", whole.substr(0, whole.find(ninth) + 7), Chapters({8, 9, 10, 11, 12})},
      // the file ends in half a character, which reads as '?'
      {"cut inside a character", whole.substr(0, whole.find(ninth) + 5),
       Chapters({8, 9, 10, 11, 12})},
  };
}

void BookUpdates::ExpectEach(const std::vector<PlantedFile>& cases, const std::string& fresh) {
  for (const PlantedFile& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block closes the stream, writing the file out before the run reads it.
      std::ofstream out(File(), std::ios::binary | std::ios::trunc);
      out << c.file;
    }
    // Each case starts from whatever the previous run wrote, which the planted file overwrites.
    RunOnce();
    EXPECT_EQ(Asked(), c.asked);
    EXPECT_TRUE(SameBytes(ReadWholeFile(File()), fresh));
  }
}

}  // namespace vellumara::test
