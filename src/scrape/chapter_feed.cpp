#include "scrape/chapter_feed.h"

#include <system_error>
#include <utility>

namespace vellumara {

ChapterFeed::ChapterFeed(std::vector<std::optional<Text>> addresses, const SiteSettings& settings,
                         Cut cut)
    : addresses_(std::move(addresses)), settings_(settings), cut_(std::move(cut)) {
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
    if (!event.retry) ++ready_;
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

void ChapterFeed::Produce() {
  const std::optional<Text>& address = addresses_[produced_++];
  std::optional<Text> text;
  // A site that stops answering would otherwise cost every remaining chapter
  // its tries and time-outs: hours for a long book.
  const bool siteGone = failuresInARow_ >= settings_.maxFailuresInARow;
  const bool firstGivenUp = siteGone && !gaveUp_;
  gaveUp_ = gaveUp_ || siteGone;
  if (address && !siteGone) {
    Page page =
        FetchPage(*address, settings_, [this](int attempt, std::chrono::milliseconds pause) {
          Post({.retry = true,
            .attempt = attempt,
            .pause = pause,
            .text = std::nullopt,
            .firstGivenUp = false});
        });
    text = cut_(page);
  }
  failuresInARow_ = text ? 0 : failuresInARow_ + 1;
  Post({.retry = false,
        .attempt = 0,
        .pause = {},
        .text = std::move(text),
        .firstGivenUp = firstGivenUp});
}

void ChapterFeed::Run() {
  while (produced_ < addresses_.size()) {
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
    if (empty && produced_ < addresses_.size()) Produce();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !events_.empty(); });
  ChapterEvent event = std::move(events_.front());
  events_.pop_front();
  if (!event.retry) --ready_;
  lock.unlock();
  changed_.notify_all();
  return event;
}

}  // namespace vellumara
