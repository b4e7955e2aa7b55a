/*
 * Builds the fixed Chinese status texts of the search and export commands, converting each UTF-8
 * literal to the program's text once per process. Texts that name nothing live in one Phrases
 * struct, built on the first ScrapePhrases call. Texts that surround a name or number keep their
 * converted pieces in a function-local static, often an Around, and join them with ConcatText on
 * each call. Numbers go in through std::to_string, so they arrive as ASCII digits.
 */
#include "scrape/phrases.h"

#include <algorithm>
#include <string>

#include "text/charsets.h"
#include "text/codepage.h"

namespace vellumara {
namespace {

// Every fixed word passes through here, so the literals stay readable UTF-8 in the source while
// callers get the program's text.
Text G(std::string_view utf8) { return Utf8ToText(utf8); }

// Called only once, from the static initialiser in ScrapePhrases.
Phrases MakePhrases() {
  Phrases p;
  p.noIntro = G("暂无简介");
  p.chapterFailed = G("（本章获取失败）");

  p.searching = G("正在搜索中.");
  p.searchDone = G("搜索完成!");
  p.searchNoReply = G("搜索失败!无法连接搜索服务器");
  p.searchBroken = G("搜索失败!搜索结果接收不完整");
  p.noSiteConfigured =
      G("本程序未配置小说网站地址,请在程序旁放置站点文件 vellumara-site.ini(见说明)");
  p.badBook = G("该书籍有错误!请更换书籍");
  p.selectFirst = G("请先在搜索结果中选择一本书籍");
  p.bookPageFailed = G("无法获取书籍页面,请稍后重试");
  p.catalogueFailed = G("无法获取章节目录,请稍后重试");
  p.badFileName = G("书名不能用作文件名,未生成TXT文本");
  p.incompleteMark = G("（不完整）");
  return p;
}

// A status text made of fixed words around one named thing; the words are
// converted once per process.
struct Around {
  Text before, after;
  Around(std::string_view beforeUtf8, std::string_view afterUtf8)
      : before(G(beforeUtf8)), after(G(afterUtf8)) {}
  // Middle is joined as it is: a name already in the program's text, or ASCII digits.
  [[nodiscard]] Text operator()(std::string_view middle) const {
    return ConcatText(before, middle, after);
  }
};

}  // namespace

const Phrases& ScrapePhrases() {
  // A function-local static is initialised once even when threads race (C++11), so every call
  // returns the same object.
  static const Phrases phrases = MakePhrases();
  return phrases;
}

Text SearchHttpErrorStatus(int status) {
  static const Around text("搜索失败!搜索服务器返回错误 ", "");
  return text(std::to_string(status));
}

Text NothingFoundStatus(const Text& name) {
  static const Around text("搜索完成!没有找到与", "有关的小说");
  return text(name);
}

Text OpeningStatus(const Text& name) {
  static const Around text("正在打开书籍:", ",请稍候");
  return text(name);
}

Text FoundStatus(const Text& name) {
  static const Around text("已查找到", "的所有章节,请等待程序处理");
  return text(name);
}

Text CatalogueMissingStatus(const Text& name) {
  static const Around text("书籍页面中找不到", "的章节目录");
  return text(name);
}

Text ParsingStatus(const Text& name) {
  static const Around text("程序正在解析", "的所有章节,请耐心等待");
  return text(name);
}

Text NoChaptersStatus(const Text& name) {
  static const Around text("章节目录中没有", "的任何章节,未生成TXT文本");
  return text(name);
}

Text WorkingStatus(const Text& title) {
  static const Around text("正在处理 《", "》");
  return text(title);
}

Text RetryStatus(const Text& what, int attempt, std::chrono::milliseconds pause) {
  // What is placed first, ahead of the fixed words, so this Around has nothing before it.
  static const Around failed("", "获取失败(第");
  static const Text after = G("次),");
  static const Text retry = G("后重试");
  const long long ms = pause.count();
  // A whole number of seconds is shown in seconds, anything else in milliseconds: 2000 ms gives
  // "2秒", 1500 ms gives "1500毫秒".
  const std::string wait =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + G("秒") : std::to_string(ms) + G("毫秒");
  // For example, what X, attempt 1 and a 1000 ms pause give "X获取失败(第1次),1秒后重试".
  return ConcatText(failed(what), std::to_string(attempt), after, wait, retry);
}

Text BookPageWhat() {
  static const Text what = G("书籍页面");
  return what;
}

Text CatalogueWhat() {
  static const Text what = G("章节目录");
  return what;
}

Text ChapterWhat(const Text& title) {
  static const Around text("《", "》");
  return text(title);
}

Text UpdatingStatus(const Text& name, int kept, int missing) {
  static const Around text("书籍:", "已有");
  static const Text middle = G("章,只获取其余");
  static const Text after = G("章");
  return ConcatText(text(name), std::to_string(kept), middle, std::to_string(missing), after);
}

Text UpToDateStatus(const Text& name, int chapters) {
  static const Around text("书籍:", "已是最新,共");
  static const Text after = G("章");
  return ConcatText(text(name), std::to_string(chapters), after);
}

Text GaveUpStatus(int failuresInARow, int chaptersLeft) {
  static const Around text("网站连续", "章无法获取,其余");
  static const Text after = G("章不再请求");
  return ConcatText(text(std::to_string(failuresInARow)), std::to_string(chaptersLeft), after);
}

Text OutcomeCell(bool written, int failedChapters) {
  static const Text whole = G("已生成");
  static const Around missing("缺", "章");
  static const Text none = G("未生成");
  if (!written) return none;
  // Zero failed chapters gives "已生成"; 3 gives "缺3章".
  return failedChapters == 0 ? whole : missing(std::to_string(failedChapters));
}

Text LostChaptersTip(const std::vector<Text>& titles, int lost) {
  static const Text more = G("…");
  // At most kLostTitlesShown (20) titles are named, even when titles holds more.
  const std::size_t named = std::min(titles.size(), kLostTitlesShown);
  Text tip;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) tip += '\n';
    // A CR or LF inside a title becomes a space, so each line stays one chapter.
    for (const char c : titles[i]) tip += c == '\r' || c == '\n' ? ' ' : c;
  }
  // The separating LF is added only when a title line comes before the "…": 25 lost with 25 titles
  // gives 20 lines, then "…". 3 lost with no titles gives just "…", and 0 lost with no titles
  // gives an empty tip.
  if (lost > static_cast<int>(named) && named > 0) tip += '\n';
  if (lost > static_cast<int>(named)) tip += more;
  return tip;
}

Text ProgramPlace() {
  static const Text place = G("程序目录");
  return place;
}

Text DocumentsPlace() {
  static const Text place = G("文档目录");
  return place;
}

Text ChosenPlace() {
  static const Text place = G("指定目录");
  return place;
}

Text DoneStatus(const Text& name, const Text& place) {
  static const Around text("书籍:", "的所有章节已生成TXT文本在");
  static const Text after = G("下");
  return ConcatText(text(name), place, after);
}

Text PartlyDoneStatus(const Text& name, int failedChapters, const Text& place) {
  static const Around text("书籍:", "已生成TXT文本在");
  static const Text middle = G("下,其中");
  static const Text after = G("章获取失败");
  return ConcatText(text(name), place, middle, std::to_string(failedChapters), after);
}

Text WriteFailedStatus(const Text& name, const Text& place) {
  static const Around text("书籍:", "的TXT文本无法写入");
  return ConcatText(text(name), place);
}

Text FileInUseStatus(const Text& path) {
  static const Text text = G("文件正被其他程序使用:");
  return ConcatText(text, path);
}

Text BesideCompleteStatus(const Text& name, int failedChapters, const Text& fileName) {
  static const Around text("书籍:", "有");
  static const Text middle = G("章获取失败,已另存为");
  static const Text after = G(",原有的完整文本未被替换");
  return ConcatText(text(name), std::to_string(failedChapters), middle, fileName, after);
}

Text SiteFileReadStatus(std::string_view path, const Text& name) {
  static const Around text("已读取站点文件:", " (");
  // The path arrives as UTF-8 bytes, so it is converted with TextFromUtf8; name is already in the
  // program's text.
  return ConcatText(text(TextFromUtf8(path)), name, ")");
}

Text SiteFileProblemStatus(std::string_view path, int line, const Text& what) {
  static const Around text("站点文件有误:", ",第");
  static const Text after = G("行:");
  return ConcatText(text(TextFromUtf8(path)), std::to_string(line), after, what);
}

}  // namespace vellumara
