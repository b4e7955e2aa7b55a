#include "scrape/export.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "http/request.h"
#include "scrape/file_name.h"
#include "scrape/phrases.h"
#include "text/events.h"
#include "text/files.h"
#include "text/markers.h"

namespace vellumara {
namespace {

struct Page {
  Text text;
  bool ok = false;
};

// RepairBrokenCharacters: text with every lead byte that is followed by a byte
// below 0x40, or by nothing, replaced by '?'. No second byte lies below 0x40,
// and most markers begin with such bytes ('<', '\'', '"'): a stray lead byte
// would otherwise pair with a marker's first byte and hide it from every
// search. Anything that could be a character stays as it is.
Text RepairBrokenCharacters(Text text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    auto second = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (second >= 0x40) {
      ++i;
    } else {
      text[i] = '?';
    }
  }
  return text;
}

// SitePath: whether path, cut from a page, names a page of the site itself: it
// is put right after the site's address, so anything but "/..." could carry
// the request to another host ("@other/", ".other.example/", "//other/").
bool SitePath(std::string_view path) { return path.starts_with('/') && !path.starts_with("//"); }

// RetryPause: how long to wait before try number attempt + 1: a pause that
// doubles with each try, or the server's Retry-After when that is longer and
// still short enough to wait for.
std::chrono::milliseconds RetryPause(int attempt, const HttpOutcome& outcome,
                                     const SiteSettings& settings) {
  int pauseMs = settings.firstRetryPauseMs << std::min(attempt - 1, 10);
  if (outcome.retryAfterSeconds >= 0 &&
      outcome.retryAfterSeconds <= settings.maxRetryAfterSeconds) {
    pauseMs = std::max(pauseMs, outcome.retryAfterSeconds * 1000);
  }
  return std::chrono::milliseconds(pauseMs);
}

// FetchPage: the page at address as text. A transient failure (no connection,
// time-out, 408, 429, 5xx) is tried again after a pause.
Page FetchPage(const Text& address, const SiteSettings& settings) {
  for (int attempt = 1;; ++attempt) {
    HttpReply reply = HttpGet(address, settings.limits);
    const HttpOutcome& outcome = reply.outcome;
    if (outcome.kind == HttpErrorKind::kNone && outcome.status >= 200 && outcome.status < 300) {
      return {RepairBrokenCharacters(BytesToText(reply.body)), true};
    }
    if (!outcome.transient || attempt >= settings.pageTries) return {};
    const std::chrono::milliseconds pause = RetryPause(attempt, outcome, settings);
    if (settings.pause) {
      settings.pause(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
}

Text OutputDirectory(const SiteSettings& settings) {
  return settings.outputDirectory.empty() ? RunDirectory() : settings.outputDirectory;
}

// CatalogueEntries: the catalogue entries of the book at address, each ended
// by a quote of our own; nullopt, with a status saying why, when the book is
// refused or its page or catalogue cannot be had.
std::optional<TextList> CatalogueEntries(const Text& address, const Text& name,
                                         const SiteSettings& settings) {
  const Phrases& p = ScrapePhrases();
  Page book = FetchPage(address, settings);
  if (!book.ok) {
    SetStatus(p.bookPageFailed);
    return std::nullopt;
  }
  if (FindText(book.text, p.warning) != -1) {
    SetStatus(p.badBook);
    return std::nullopt;
  }
  SetStatus(FoundStatus(name));
  PumpEvents();

  Text area = TextBetween(book.text, p.areaStart, p.areaEnd);
  Text cataloguePath = TextBetween(area, p.catalogueStart, p.catalogueEnd);
  if (!SitePath(cataloguePath)) {
    SetStatus(CatalogueMissingStatus(name));
    return std::nullopt;
  }
  Page catalogue = FetchPage(ConcatText(settings.siteBase, cataloguePath), settings);
  if (!catalogue.ok) {
    SetStatus(p.catalogueFailed);
    return std::nullopt;
  }
  SetStatus(ParsingStatus(name));

  // The added quote closes each title, so the title markers can cut on it.
  TextList entries;
  ExtractAllBetween(catalogue.text, p.entryStart, p.entryEnd, entries, {.suffix = Text("'")});
  return entries;
}

// ChapterText: the cleaned text of the chapter at path; nullopt when the page
// cannot be had or lacks the chapter text.
std::optional<Text> ChapterText(const Text& path, const SiteSettings& settings) {
  if (!SitePath(path)) return std::nullopt;
  const Phrases& p = ScrapePhrases();
  Page chapter = FetchPage(ConcatText(settings.siteBase, path), settings);
  if (!chapter.ok) return std::nullopt;
  // Cut the chapter text out of the page, between both markers.
  int from = FindText(chapter.text, p.chapterStart);
  if (from == -1) return std::nullopt;
  from += TextLength(p.chapterStart);
  const int end = FindText(chapter.text, p.chapterEnd, from);
  if (end == -1) return std::nullopt;
  return ReplacePairs(TextMid(chapter.text, from, end - from), {}, {}, {}, "&nbsp;", " ", "<br />",
                      "\r\n", "\r\n\r\n", "\r\n");
}

// CollectChapters: every chapter's header and text, or the placeholder, into
// buffer, in catalogue order; counts the lost ones in report.
void CollectChapters(const TextList& entries, Control* buffer, const SiteSettings& settings,
                     ExportReport& report) {
  const int count = TextListCount(entries);
  ProgressShow(0, count);
  // A site that stops answering would otherwise cost every remaining chapter
  // its tries and time-outs: hours for a long book.
  int failuresInARow = 0;
  for (int i = 1; i <= count; ++i) {
    PumpEvents();
    const Text& entry = TextListItem(entries, i);
    Text chapterPath = TextBetween(entry, "'", "'>");
    Text title = TextBetween(entry, "'>", "'");
    SetStatus(WorkingStatus(title));

    const bool siteGone = failuresInARow >= settings.maxFailuresInARow;
    std::optional<Text> text = siteGone ? std::nullopt : ChapterText(chapterPath, settings);
    if (text) {
      failuresInARow = 0;
    } else {
      ++report.failedChapters;
      ++failuresInARow;
    }
    // The header and the text go into the buffer in one call: each call waits
    // for the window's thread, and the hidden buffer shows nothing in between.
    EditAppendText(buffer, ConcatText("\r\n\r\n", title, "\r\n\r\n",
                                      text ? *text : ScrapePhrases().chapterFailed));
    ProgressShow(i, count);
  }
}

// WriteBook: the buffer's text into the book's file, and the final status.
void WriteBook(const Text& name, const std::string& fileName, Control* buffer,
               const SiteSettings& settings, ExportReport& report) {
  report.path = ConcatText(OutputDirectory(settings), "/", fileName);
  // A whole book: write the buffer's text as it is, without another copy.
  report.written = WriteWholeFile(report.path, std::string_view(EditGetText(buffer)));
  ProgressShow(0, 0);
  if (!report.written) {
    SetStatus(WriteFailedStatus(name));
  } else if (report.failedChapters == 0) {
    SetStatus(DoneStatus(name));
  } else {
    SetStatus(PartlyDoneStatus(name, report.failedChapters));
  }
}

}  // namespace

ExportReport ExportBook(const Text& address, const Text& name, Control* buffer,
                        const SiteSettings& settings) {
  ExportReport report;
  // Each file holds its own book only.
  EditClear(buffer);
  std::optional<TextList> entries = CatalogueEntries(address, name, settings);
  if (!entries) return report;
  report.chapters = TextListCount(*entries);
  if (report.chapters == 0) {
    SetStatus(NoChaptersStatus(name));
    return report;
  }
  std::optional<std::string> fileName = BookFileName(name);
  if (!fileName) {
    SetStatus(ScrapePhrases().badFileName);
    return report;
  }
  EditAppendText(buffer, ConcatText(name, "\r\n\r\n"));
  CollectChapters(*entries, buffer, settings, report);
  WriteBook(name, *fileName, buffer, settings, report);
  return report;
}

}  // namespace vellumara
