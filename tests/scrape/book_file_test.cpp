#include "scrape/book_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace vellumara {
namespace {

using test::Gbk;

const Text kName = Gbk("云上记");
const Text kLost = Gbk("（本章获取失败）");

struct Chapter {
  Text title;
  Text text;
};

// BookFile: the file an export of these chapters writes.
Text BookFile(const std::vector<Chapter>& chapters, const Text& name = kName) {
  Text file = name + "\r\n\r\n";
  for (const Chapter& c : chapters) file += "\r\n\r\n" + c.title + "\r\n\r\n" + c.text;
  return file;
}

std::vector<Chapter> Numbered(int count) {
  std::vector<Chapter> chapters;
  for (int i = 1; i <= count; ++i) {
    chapters.push_back({Gbk("第" + std::to_string(i) + "章 风"),
                        Gbk("    第" + std::to_string(i) + "章的正文。\r\n    又一段。")});
  }
  return chapters;
}

std::vector<Text> TitlesOf(const std::vector<Chapter>& chapters) {
  std::vector<Text> titles;
  for (const Chapter& c : chapters) titles.push_back(c.title);
  return titles;
}

// KeptMask: "k" for an entry taken from the file, "-" for one to fetch.
std::string KeptMask(const KeptChapters& kept) {
  std::string mask;
  for (const auto& text : kept.texts) mask += text ? 'k' : '-';
  return mask;
}

struct Case {
  const char* name;
  std::vector<Chapter> file;       // what the earlier export wrote
  std::vector<Chapter> catalogue;  // today's catalogue, with the site's texts
  std::string mask;
  bool upToDate = false;
};

std::vector<Chapter> With(std::vector<Chapter> chapters, std::size_t at, Chapter chapter) {
  chapters.insert(chapters.begin() + static_cast<long>(at), std::move(chapter));
  return chapters;
}
std::vector<Chapter> Without(std::vector<Chapter> chapters, std::size_t at) {
  chapters.erase(chapters.begin() + static_cast<long>(at));
  return chapters;
}
std::vector<Chapter> TextAt(std::vector<Chapter> chapters, std::size_t at, Text text) {
  chapters[at].text = std::move(text);
  return chapters;
}

std::vector<Case> Cases() {
  const std::vector<Chapter> six = Numbered(6);
  const Chapter fresh{Gbk("新的一章"), Gbk("新的正文。")};
  auto retitled = six;
  retitled[2].title = Gbk("第3章 改过的题目");
  auto doubled = six;
  doubled[1].title = doubled[3].title;  // chapters 2 and 4 share a title
  // a text holding the exact header of a later chapter the file also holds
  const Text holdsHeader = "x\r\n\r\n" + six[4].title + "\r\n\r\ny";
  return {
      {"whole and in place", six, six, "kkkkkk", true},
      {"lost chapters are fetched", TextAt(TextAt(six, 1, kLost), 4, kLost), six, "k-kk-k"},
      {"new chapters at the end", six, With(With(six, 6, fresh), 6, {Gbk("第7章"), "t"}),
       "kkkkkk--"},
      {"a chapter inserted in the middle", six, With(six, 3, fresh), "kkk-kkk"},
      // the dropped chapter's header stays inside the text before it
      {"a chapter dropped in the middle", six, Without(six, 3), "kk-kk"},
      {"the last chapter dropped", six, Without(six, 5), "kkkk-"},
      {"a renamed chapter and the one before it", six, retitled, "k--kkk"},
      {"duplicate titles matched in order", doubled, doubled, "kkkkkk", true},
      {"a duplicate the site dropped", doubled, Without(doubled, 1), "---kk"},
      {"a text holding a later header", TextAt(six, 1, holdsHeader), six, "k-k--k"},
      // the file's order disagrees with the catalogue's: the chapters around
      // the place it disagrees are fetched
      {"reordered chapters", six,
       [&] {
         auto swapped = six;
         std::swap(swapped[2], swapped[3]);
         return swapped;
       }(),
       "k---kk"},
      {"texts with blank lines, indented paragraphs and breaks at both ends",
       TextAt(TextAt(six, 0, Gbk("\r\n\r\n    一段。\r\n\r\n    二段。\r\n\r\n")), 1,
              "\r\n\r\n\r\n"),
       TextAt(TextAt(six, 0, "?"), 1, "?"), "kkkkkk", true},
      // two headers that share a break: one lies in a text, and once a
      // header is hidden the order and counts of the rest say nothing
      {"a text ending in an earlier chapter's title line",
       TextAt(six, 3, "x\r\n\r\n" + six[1].title), six, "------"},
      {"a text beginning with its own title line", TextAt(six, 2, six[2].title + "\r\n\r\ny"), six,
       "------"},
      {"a lone line between blank lines may be a dropped header",
       TextAt(six, 2, Gbk("前。\r\n\r\n第九十章\r\n\r\n后。")), six, "kk-kkk"},
  };
}

TEST(KeptChaptersTest, MatchesTheCatalogueInOrder) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Text file = BookFile(c.file);
    const std::vector<Text> titles = TitlesOf(c.catalogue);
    const KeptChapters kept = KeptChaptersOf(file, kName, titles, kLost);
    EXPECT_TRUE(kept.ours);
    EXPECT_EQ(KeptMask(kept), c.mask);
    EXPECT_EQ(kept.upToDate, c.upToDate);
    // a kept text is the chapter's text exactly as the file held it
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (!kept.texts[i]) continue;
      bool found = false;
      for (const Chapter& old : c.file) {
        found = found || (old.title == titles[i] && old.text == *kept.texts[i]);
      }
      EXPECT_TRUE(found) << "entry " << i;
    }
  }
}

TEST(KeptChaptersTest, AnotherBooksFileKeepsNothing) {
  const std::vector<Chapter> six = Numbered(6);
  const std::vector<Text> titles = TitlesOf(six);
  const std::vector<std::pair<const char*, Text>> files = {
      {"another name", BookFile(six, Gbk("别的书"))},
      {"a name that only begins the same", BookFile(six, kName + "2")},
      {"no break after the name", kName + "\r\n" + BookFile(six).substr(kName.size() + 4)},
      {"a first header the catalogue does not have", BookFile({{"x", "y"}, six[0]})},
      {"something before the first header",
       kName + "\r\n\r\nx" + BookFile(six).substr(kName.size() + 4)},
      {"only the name", kName + "\r\n\r\n"},
      {"empty", ""},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const KeptChapters kept = KeptChaptersOf(file, kName, titles, kLost);
    EXPECT_FALSE(kept.ours);
    EXPECT_EQ(KeptMask(kept), "------");
  }
}

TEST(KeptChaptersTest, AFileCutOffInAHeaderGivesUpItsLastChapter) {
  const std::vector<Chapter> six = Numbered(6);
  const Text whole = BookFile(six);
  const std::vector<Text> titles = TitlesOf(six);
  // cut inside the header of chapter 5: chapter 4's text ends in part of it
  const std::size_t fifth = whole.find("\r\n\r\n" + six[4].title);
  for (const std::size_t keep : {std::size_t{5}, std::size_t{7}, six[4].title.size() + 5}) {
    SCOPED_TRACE(keep);
    const KeptChapters kept =
        KeptChaptersOf(std::string_view(whole).substr(0, fifth + keep), kName, titles, kLost);
    EXPECT_EQ(KeptMask(kept), "kkk---");
  }
  // cut right after a header: the chapter has no text yet
  const KeptChapters header = KeptChaptersOf(
      std::string_view(whole).substr(0, fifth + six[4].title.size() + 8), kName, titles, kLost);
  EXPECT_EQ(KeptMask(header), "kkkk--");
}

}  // namespace
}  // namespace vellumara
