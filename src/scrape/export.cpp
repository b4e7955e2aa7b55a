#include "scrape/export.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "scrape/chapter_feed.h"
#include "scrape/file_name.h"
#include "scrape/pages.h"
#include "scrape/phrases.h"
#include "text/codepage.h"
#include "text/events.h"
#include "text/files.h"
#include "text/markers.h"

namespace vellumara {
namespace {

// SitePath: whether path, cut from a page, names a page of the site itself: it
// is put right after the site's address, so anything but "/..." could carry
// the request to another host ("@other/", ".other.example/", "//other/").
bool SitePath(std::string_view path) { return path.starts_with('/') && !path.starts_with("//"); }

// Where a book goes: the test's directory, the program's, or the documents
// folder when the program's cannot be written (an installed program).
struct Destination {
  Text directory;
  bool documents = false;
};

Destination OutputDirectory(const SiteSettings& settings) {
  if (!settings.outputDirectory.empty()) return {settings.outputDirectory};
  const Text& program =
      settings.programDirectory.empty() ? RunDirectory() : settings.programDirectory;
  if (DirectoryWritable(program)) return {program};
  const Text& documents =
      settings.documentsDirectory.empty() ? DocumentsDirectory() : settings.documentsDirectory;
  if (!documents.empty()) return {documents, true};
  return {program};
}

// RetryShower: shows each retry of the page called what.
std::function<void(int, std::chrono::milliseconds)> RetryShower(const Text& what) {
  return [what](int attempt, std::chrono::milliseconds pause) {
    SetStatus(RetryStatus(what, attempt, pause));
  };
}

// CatalogueEntries: the catalogue entries of the book at address, each ended
// by a quote of our own; nullopt, with a status saying why, when the book is
// refused or its page or catalogue cannot be had.
std::optional<TextList> CatalogueEntries(const Text& address, const Text& name,
                                         const SiteSettings& settings) {
  const Phrases& p = ScrapePhrases();
  SetStatus(OpeningStatus(name));
  Page book = FetchPage(address, settings, RetryShower(BookPageWhat()));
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
  Page catalogue = FetchPage(ConcatText(settings.siteBase, cataloguePath), settings,
                             RetryShower(CatalogueWhat()));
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

// ChapterText: the chapter text of page as the page holds it; nullopt when
// the page could not be had or lacks the chapter text.
std::optional<Text> ChapterText(const Page& page) {
  if (!page.ok) return std::nullopt;
  const Phrases& p = ScrapePhrases();
  // Cut the chapter text out of the page, between both markers.
  int from = FindText(page.text, p.chapterStart);
  if (from == -1) return std::nullopt;
  from += TextLength(p.chapterStart);
  const int end = FindText(page.text, p.chapterEnd, from);
  if (end == -1) return std::nullopt;
  return TextMid(page.text, from, end - from);
}

// CleanChapter: a chapter text as the book holds it: non-breaking spaces as
// spaces, HTML line breaks as CR LF.
Text CleanChapter(const Text& text) {
  return ReplacePairs(text, {}, {}, {}, "&nbsp;", " ", "<br />", "\r\n", "\r\n\r\n", "\r\n");
}

// ChapterTitle: the title of a catalogue entry: everything after "'>" up to
// the quote the export put at the end of each entry, so a title that holds a
// quote of its own ("它's") keeps it.
Text ChapterTitle(const Text& entry) {
  const int from = FindText(entry, "'>");
  if (from == -1) return {};
  const int start = from + 2;
  return TextMid(entry, start, TextLength(entry) - start);
}

// ChapterSources: where each entry's text comes from: remembered from the
// last export of this book, or its page on the site (none for a path that
// would leave the site).
std::vector<ChapterSource> ChapterSources(const TextList& entries, const SiteSettings& settings,
                                          const BookMemory* memory) {
  std::vector<ChapterSource> sources;
  for (int i = 1; i <= TextListCount(entries); ++i) {
    const Text path = TextBetween(TextListItem(entries, i), "'", "'>");
    ChapterSource source;
    if (SitePath(path)) {
      source.address = ConcatText(settings.siteBase, path);
      if (memory != nullptr) {
        const auto known = memory->chapters.find(*source.address);
        if (known != memory->chapters.end()) source.known = &known->second;
      }
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

// Remember: keeps a chapter's text for the next export of the book, as long
// as the memory stays within its cap.
void Remember(BookMemory& memory, const Text& address, const Text& text, std::size_t cap) {
  if (memory.bytes + text.size() > cap) return;
  const auto [place, added] = memory.chapters.try_emplace(address, text);
  if (added) memory.bytes += text.size();
}

// CollectChapters: every chapter's header and text, or the placeholder, into
// buffer, in catalogue order; counts the lost ones in report and remembers the
// texts had in memory. The pages are fetched on a thread of their own, so the
// window's work for one chapter overlaps the fetching of the next.
void CollectChapters(const TextList& entries, Control* buffer, const SiteSettings& settings,
                     BookMemory* memory, ExportReport& report) {
  const int count = TextListCount(entries);
  ChapterFeed feed(ChapterSources(entries, settings, memory), settings, ChapterText);
  ProgressShow(0, count);
  for (int i = 1; i <= count; ++i) {
    PumpEvents();
    const Text title = ChapterTitle(TextListItem(entries, i));
    SetStatus(WorkingStatus(title));
    ChapterEvent event = feed.Next();
    for (; event.retry; event = feed.Next()) {
      SetStatus(RetryStatus(ChapterWhat(title), event.attempt, event.pause));
    }
    if (event.firstGivenUp) {
      SetStatus(GaveUpStatus(settings.maxFailuresInARow, count - i + 1));
    }
    const ChapterSource& source = feed.Source(static_cast<std::size_t>(i - 1));
    if (!event.text) {
      ++report.failedChapters;
    } else if (memory != nullptr && !source.known) {
      Remember(*memory, *source.address, *event.text, settings.rememberedBytes);
    }
    // The header and the text go into the buffer in one call: each call waits
    // for the window's thread, and the hidden buffer shows nothing in between.
    // Cleaning is done here rather than where the pages are fetched, so the
    // next page is not kept waiting for it.
    EditAppendText(
        buffer, ConcatText("\r\n\r\n", title, "\r\n\r\n",
                           event.text ? CleanChapter(*event.text) : ScrapePhrases().chapterFailed));
    ProgressShow(i, count);
  }
}

// HoldsWholeBook: whether the file at path is an export of the book called
// name (it starts as one does) without the placeholder of a lost chapter.
bool HoldsWholeBook(const std::string& path, const Text& name) {
  const std::optional<Bytes> old = ReadWholeFile(path);
  if (!old) return false;
  const std::string_view text(reinterpret_cast<const char*>(old->data()), old->size());
  return text.starts_with(ConcatText(name, "\r\n\r\n")) &&
         text.find(ScrapePhrases().chapterFailed) == std::string_view::npos;
}

// WriteBook: the buffer's text into the book's file, and the final status.
void WriteBook(const Text& name, Control* buffer, const SiteSettings& settings,
               ExportReport& report) {
  const Destination destination = OutputDirectory(settings);
  report.inDocuments = destination.documents;
  const Text place = destination.documents ? DocumentsPlace() : ProgramPlace();
  std::optional<std::string> fileName = BookFileName(name);
  report.path = ConcatText(destination.directory, "/", *fileName);
  // A gappy book never replaces a complete one: it goes beside it.
  if (report.failedChapters > 0 && HoldsWholeBook(report.path, name)) {
    fileName = BookFileName(ConcatText(name, ScrapePhrases().incompleteMark));
    report.path = ConcatText(destination.directory, "/", *fileName);
    report.besideComplete = true;
  }
  // A whole book: write the buffer's text as it is, without another copy.
  const WriteFailure failure =
      TryWriteWholeFile(report.path, std::string_view(EditGetText(buffer)));
  report.written = failure == WriteFailure::kNone;
  ProgressShow(0, 0);
  if (failure == WriteFailure::kInUse) {
    SetStatus(FileInUseStatus(Utf8ToGbk(report.path)));
    SetStatusTip(Utf8ToGbk(report.path));
    return;
  }
  if (!report.written) {
    SetStatus(WriteFailedStatus(name, place));
    return;
  }
  if (report.besideComplete) {
    SetStatus(BesideCompleteStatus(name, report.failedChapters, Utf8ToGbk(*fileName)));
  } else if (report.failedChapters == 0) {
    SetStatus(DoneStatus(name, place));
  } else {
    SetStatus(PartlyDoneStatus(name, report.failedChapters, place));
  }
  SetStatusTip(Utf8ToGbk(report.path));
}

}  // namespace

ExportReport ExportBook(const Text& address, const Text& name, Control* buffer,
                        const SiteSettings& settings, BookMemory* memory) {
  ExportReport report;
  // Each file holds its own book only.
  EditClear(buffer);
  // Only the last book is remembered.
  if (memory != nullptr && memory->address != address) *memory = BookMemory{address, {}, 0};
  std::optional<TextList> entries = CatalogueEntries(address, name, settings);
  if (!entries) return report;
  report.chapters = TextListCount(*entries);
  if (report.chapters == 0) {
    SetStatus(NoChaptersStatus(name));
    return report;
  }
  if (!BookFileName(name)) {
    SetStatus(ScrapePhrases().badFileName);
    return report;
  }
  EditAppendText(buffer, ConcatText(name, "\r\n\r\n"));
  CollectChapters(*entries, buffer, settings, memory, report);
  WriteBook(name, buffer, settings, report);
  return report;
}

}  // namespace vellumara
