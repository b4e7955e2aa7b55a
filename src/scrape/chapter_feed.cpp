/*
 * Fetches a book's chapter pages in order on a thread of its own and queues each result, and each
 * retry notice, as an event that Next hands to the caller. The constructor starts Run, which waits
 * while kAhead chapters are queued and not yet taken, then calls Produce to fetch the next one;
 * Post queues events under mutex_. Without a thread, Next calls Produce itself whenever the queue
 * is empty.
 */
#include "scrape/chapter_feed.h"

#include <system_error>
#include <utility>

namespace vellumara {

ChapterFeed::ChapterFeed(std::vector<ChapterSource> sources, Charset charset,
                         const SiteSettings& settings, Cut cut, Clean clean)
    : sources_(std::move(sources)),
      charset_(charset),
      settings_(settings),
      cut_(std::move(cut)),
      clean_(std::move(clean)) {
  // When std::thread throws, thread_ stays unjoinable, and Next checks that to fetch on the
  // caller's thread.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Next fetches each chapter when it is asked for.
  }
}

ChapterFeed::~ChapterFeed() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChapterFeed::Post(ChapterEvent event) {
  {
    std::lock_guard lock(mutex_);
    // Retry notices are not counted in ready_, so they never hold the producer back.
    if (!event.retry) ++ready_;
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

std::optional<Text> ChapterFeed::Fetch(const Text& address) {
  const Page page =
      FetchPage(address, charset_, settings_, [this](int attempt, std::chrono::milliseconds pause) {
        ChapterEvent retry;
        retry.retry = true;
        retry.attempt = attempt;
        retry.pause = pause;
        Post(std::move(retry));
      });
  return cut_(page);
}

bool ChapterFeed::Repeats(const ChapterSource& source, const Text& text) const {
  if (text.empty()) return false;
  // last_ is the text produced just before this source, nullopt when that chapter had none.
  if (source.afterFetched) return last_ && *last_ == text;
  return source.afterKept && clean_(text) == *source.afterKept;
}

void ChapterFeed::Produce() {
  const ChapterSource& source = sources_[produced_++];
  ChapterEvent result;
  // A site that stops answering would otherwise cost every remaining chapter
  // its tries and time-outs: hours for a long book.
  const bool siteGone = failuresInARow_ >= settings_.maxFailuresInARow;
  if (source.address && !siteGone) {
    result.text = Fetch(*source.address);
    if (result.text && Repeats(source, *result.text)) {
      // the page before, served again, or a chapter that truly repeats it:
      // a second fetch tells
      std::optional<Text> again = Fetch(*source.address);
      if (again) result.text = std::move(again);
    }
  } else if (source.address) {
    result.firstGivenUp = !gaveUp_;
    gaveUp_ = true;
  }
  // Given-up chapters count as failures too, so once the site is taken as gone, every later
  // chapter is given up.
  failuresInARow_ = result.text ? 0 : failuresInARow_ + 1;
  last_ = result.text;
  Post(std::move(result));
}

void ChapterFeed::Run() {
  while (produced_ < sources_.size()) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || ready_ < kAhead; });
      if (stopping_) return;
    }
    Produce();
  }
}

ChapterEvent ChapterFeed::Next() {
  if (!thread_.joinable()) {
    bool empty;
    {
      std::lock_guard lock(mutex_);
      empty = events_.empty();
    }
    if (empty && produced_ < sources_.size()) Produce();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !events_.empty(); });
  ChapterEvent event = std::move(events_.front());
  events_.pop_front();
  if (!event.retry) --ready_;
  lock.unlock();
  // Wakes Run, whose count of waiting chapters may now be below kAhead.
  changed_.notify_all();
  return event;
}

}  // namespace vellumara
