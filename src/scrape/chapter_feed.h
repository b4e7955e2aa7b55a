// The chapters of a book, fetched in catalogue order on a thread of their own
// while the export shows each one in the window: the window's work never
// waits for the network, nor the network for the window.
//
//   ChapterFeed feed(sources, Charset::kGbk, settings, CutChapterText, CleanChapterText);
//   for (int i = 0; i < count; ++i) {
//     SetStatus(...);
//     ChapterEvent event;
//     while ((event = feed.Next()).retry) ShowRetry(event);
//     Append(event.text ? *event.text : placeholder);
//   }
//
// Pages still go out one after another over the same connection, and the feed
// runs at most a few chapters ahead of the one taken last, so memory stays
// small however slow the window is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "scrape/pages.h"
#include "scrape/site.h"
#include "text/text.h"

namespace vellumara {

// What the feed has to say, in chapter order.
struct ChapterEvent {
  bool retry = false;  // true: try `attempt` of the next chapter failed; another follows `pause`
  int attempt = 0;
  std::chrono::milliseconds pause{0};
  std::optional<Text> text;   // when !retry: the chapter's text, nullopt when it was not had
  bool firstGivenUp = false;  // the first chapter not asked for because the site is taken as gone
};

// Where one chapter's text comes from.
struct ChapterSource {
  std::optional<Text> address;  // its page; nullopt: not to be asked for
  // The chapter before it in the book: fetched as well (the source before
  // this one), or kept with this cleaned text (a view the caller keeps
  // alive while the feed runs), or neither (the first chapter).
  bool afterFetched = false;
  std::optional<std::string_view> afterKept;
};

class ChapterFeed {
 public:
  // The text of a chapter's page; nullopt when the page does not hold one.
  using Cut = std::function<std::optional<Text>(const Page& page)>;
  // A chapter's text as the book holds it.
  using Clean = std::function<Text(const Text& text)>;

  // sources: each chapter's page, in charset. After
  // settings.maxFailuresInARow chapters in a row without text the site is
  // taken as gone and the rest are not asked for. A text that is the very
  // text of the chapter before it, and not empty, is fetched once more:
  // some sites now and then serve the page before.
  ChapterFeed(std::vector<ChapterSource> sources, Charset charset, const SiteSettings& settings,
              Cut cut, Clean clean);
  // Lets the page in flight finish and ends the thread.
  ~ChapterFeed();
  ChapterFeed(const ChapterFeed&) = delete;
  ChapterFeed& operator=(const ChapterFeed&) = delete;

  // Next: the next event, waiting for it. Called once more than there are
  // retries and chapters, it waits for ever.
  [[nodiscard]] ChapterEvent Next();

 private:
  // How many chapters the feed may have ready before the export takes them.
  static constexpr int kAhead = 4;

  void Run();
  // Produce: fetches the next chapter here and posts its events.
  void Produce();
  // Fetch: the text of the chapter's page at address, posting its retries.
  std::optional<Text> Fetch(const Text& address);
  // Repeats: whether text is the text of the chapter before source.
  bool Repeats(const ChapterSource& source, const Text& text) const;
  void Post(ChapterEvent event);

  const std::vector<ChapterSource> sources_;
  const Charset charset_;
  const SiteSettings& settings_;
  const Cut cut_;
  const Clean clean_;
  std::optional<Text> last_;  // the text of the chapter fetched last; the producing thread's
  std::size_t produced_ = 0;  // chapters fetched or given up; the producing thread's
  int failuresInARow_ = 0;    // the producing thread's
  bool gaveUp_ = false;       // the producing thread's

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ChapterEvent> events_;
  int ready_ = 0;  // chapters in events_
  bool stopping_ = false;
  std::thread thread_;  // none when no thread could be had: Next then fetches itself
};

}  // namespace vellumara
