#include "scrape/chapter_feed.h"

#include <system_error>
#include <utility>

namespace vellumara {

ChapterFeed::ChapterFeed(std::vector<ChapterSource> sources, Charset charset,
                         const SiteSettings& settings, Cut cut)
    : sources_(std::move(sources)), charset_(charset), settings_(settings), cut_(std::move(cut)) {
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
  const ChapterSource& source = sources_[produced_++];
  ChapterEvent result;
  // A site that stops answering would otherwise cost every remaining chapter
  // its tries and time-outs: hours for a long book.
  const bool siteGone = failuresInARow_ >= settings_.maxFailuresInARow;
  if (source.address && !siteGone) {
    Page page = FetchPage(*source.address, charset_, settings_,
                          [this](int attempt, std::chrono::milliseconds pause) {
                            ChapterEvent retry;
                            retry.retry = true;
                            retry.attempt = attempt;
                            retry.pause = pause;
                            Post(std::move(retry));
                          });
    result.text = cut_(page);
  } else if (source.address) {
    result.firstGivenUp = !gaveUp_;
    gaveUp_ = true;
  }
  failuresInARow_ = result.text ? 0 : failuresInARow_ + 1;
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
  changed_.notify_all();
  return event;
}

}  // namespace vellumara
