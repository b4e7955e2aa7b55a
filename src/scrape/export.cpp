#include "scrape/export.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "scrape/chapter_feed.h"
#include "scrape/file_name.h"
#include "scrape/links.h"
#include "scrape/pages.h"
#include "scrape/phrases.h"
#include "text/charsets.h"
#include "text/events.h"
#include "text/files.h"
#include "text/markers.h"

namespace vellumara {
namespace {

// Where a book goes: the test's directory, the one the site file names, the
// program's, or the documents folder when the program's cannot be written
// (an installed program).
struct Destination {
  Text directory;
  Text place;  // as the final status names it
  bool documents = false;
};

// RelativePath: whether path, as a reader wrote it, starts nowhere in
// particular: no "/" or "\\" and no drive letter in front.
bool RelativePath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':';
  return !drive && !path.starts_with('/') && !path.starts_with('\\');
}

Destination OutputDirectory(const SiteDescription& site, const SiteSettings& settings) {
  if (!settings.outputDirectory.empty()) return {settings.outputDirectory, ProgramPlace()};
  const Text& program =
      settings.programDirectory.empty() ? RunDirectory() : settings.programDirectory;
  if (!site.folder.empty()) {
    // A folder of its own is the reader's choice: no other is tried.
    return {RelativePath(site.folder) ? ConcatText(program, "/", site.folder) : site.folder,
            ChosenPlace()};
  }
  if (DirectoryWritable(program)) return {program, ProgramPlace()};
  const Text& documents =
      settings.documentsDirectory.empty() ? DocumentsDirectory() : settings.documentsDirectory;
  if (!documents.empty()) return {documents, DocumentsPlace(), true};
  return {program, ProgramPlace()};
}

// RetryShower: shows each retry of the page called what.
std::function<void(int, std::chrono::milliseconds)> RetryShower(const Text& what) {
  return [what](int attempt, std::chrono::milliseconds pause) {
    SetStatus(RetryStatus(what, attempt, pause));
  };
}

// CatalogueLink: the catalogue's link as the book page holds it; empty when
// the book page is its own catalogue or the link is missing.
Text CatalogueLink(const Text& book, const BookPageMarkers& m) {
  const bool wholePage = m.catalogueAreaStart.empty() && m.catalogueAreaEnd.empty();
  const Text area = wholePage ? book : TextBetween(book, m.catalogueAreaStart, m.catalogueAreaEnd);
  return TextBetween(area, m.catalogueLinkStart, m.catalogueLinkEnd);
}

// The catalogue of a book: its entries, each ended by the site's suffix, and
// the address of the page they were cut from.
struct Catalogue {
  TextList entries;
  Text address;
};

// FetchCatalogue: the catalogue page of the book page at address; nullopt,
// with a status saying why, when its link is missing or leaves the site, or
// the page cannot be had.
std::optional<Page> FetchCatalogue(const Text& address, const Page& book, const Text& name,
                                   const SiteDescription& site, const SiteSettings& settings,
                                   Text& catalogueAddress) {
  const BookPageMarkers& m = site.bookPage;
  if (m.catalogueLinkStart.empty() && m.catalogueLinkEnd.empty()) {
    catalogueAddress = address;
    return book;
  }
  const std::optional<Text> link =
      PageLink(CatalogueLink(book.text, m), address, site.base, LinkRuleOf(settings));
  if (!link) {
    SetStatus(CatalogueMissingStatus(name));
    return std::nullopt;
  }
  catalogueAddress = *link;
  Page catalogue = FetchPage(*link, site.pageCharset, settings, RetryShower(CatalogueWhat()));
  if (!catalogue.ok) {
    SetStatus(ScrapePhrases().catalogueFailed);
    return std::nullopt;
  }
  return catalogue;
}

// CatalogueEntries: the catalogue of the book at address; nullopt, with a
// status saying why, when the book is refused or its page or catalogue
// cannot be had.
std::optional<Catalogue> CatalogueEntries(const Text& address, const Text& name,
                                          const SiteDescription& site,
                                          const SiteSettings& settings) {
  const Phrases& p = ScrapePhrases();
  SetStatus(OpeningStatus(name));
  Page book = FetchPage(address, site.pageCharset, settings, RetryShower(BookPageWhat()));
  if (!book.ok) {
    SetStatus(p.bookPageFailed);
    return std::nullopt;
  }
  const Text& refuse = site.bookPage.refuse;
  if (!refuse.empty() && FindText(book.text, refuse) != -1) {
    SetStatus(p.badBook);
    return std::nullopt;
  }
  SetStatus(FoundStatus(name));
  PumpEvents();

  Catalogue catalogue;
  const std::optional<Page> page =
      FetchCatalogue(address, book, name, site, settings, catalogue.address);
  if (!page) return std::nullopt;
  SetStatus(ParsingStatus(name));

  const CataloguePageMarkers& m = site.cataloguePage;
  ExtractAllBetween(page->text, m.entryStart, m.entryEnd, catalogue.entries,
                    {.suffix = m.entrySuffix});
  return catalogue;
}

// ChapterText: the chapter text of page as the page holds it; nullopt when
// the page could not be had or lacks the chapter text.
std::optional<Text> ChapterText(const Page& page, const ChapterPageMarkers& m) {
  if (!page.ok) return std::nullopt;
  // Cut the chapter text out of the page, between both markers.
  int from = FindText(page.text, m.textStart);
  if (from == -1) return std::nullopt;
  from += TextLength(m.textStart);
  const int end = FindText(page.text, m.textEnd, from);
  if (end == -1) return std::nullopt;
  return TextMid(page.text, from, end - from);
}

// ChapterTitle: the title of a catalogue entry: everything after the title's
// start up to the last title end, so a title that holds the end marker
// itself ("它's", with the built-in site's quote) keeps it: the entry suffix
// puts one more at the end of each entry.
Text ChapterTitle(const Text& entry, const CataloguePageMarkers& m) {
  const int from = FindText(entry, m.titleStart);
  if (from == -1) return {};
  const int start = from + TextLength(m.titleStart);
  int end = -1;
  for (int at = FindText(entry, m.titleEnd, start); at != -1;
       at = FindText(entry, m.titleEnd, at + TextLength(m.titleEnd))) {
    end = at;
  }
  if (end == -1) return {};
  return TextMid(entry, start, end - start);
}

// ChapterSources: where each entry's text comes from: remembered from the
// last export of this book, or its page on the site (none for a link that
// would leave the site).
std::vector<ChapterSource> ChapterSources(const Catalogue& catalogue, const SiteDescription& site,
                                          const SiteSettings& settings, const BookMemory* memory) {
  const CataloguePageMarkers& m = site.cataloguePage;
  std::vector<ChapterSource> sources;
  for (int i = 1; i <= TextListCount(catalogue.entries); ++i) {
    const Text link =
        TextBetween(TextListItem(catalogue.entries, i), m.chapterLinkStart, m.chapterLinkEnd);
    ChapterSource source;
    source.address = PageLink(link, catalogue.address, site.base, LinkRuleOf(settings));
    if (source.address && memory != nullptr) {
      const auto known = memory->chapters.find(*source.address);
      if (known != memory->chapters.end()) source.known = &known->second;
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
void CollectChapters(const Catalogue& catalogue, Control* buffer, const SiteDescription& site,
                     const SiteSettings& settings, BookMemory* memory, ExportReport& report) {
  const TextList& entries = catalogue.entries;
  const int count = TextListCount(entries);
  const ChapterPageMarkers& chapter = site.chapterPage;
  ChapterFeed feed(ChapterSources(catalogue, site, settings, memory), site.pageCharset, settings,
                   [&chapter](const Page& page) { return ChapterText(page, chapter); });
  ProgressShow(0, count);
  for (int i = 1; i <= count; ++i) {
    PumpEvents();
    const Text title = ChapterTitle(TextListItem(entries, i), site.cataloguePage);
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
    EditAppendText(buffer, ConcatText("\r\n\r\n", title, "\r\n\r\n",
                                      event.text ? ReplacePairs(*event.text, chapter.clean)
                                                 : ScrapePhrases().chapterFailed));
    ProgressShow(i, count);
  }
}

// HoldsWholeBook: whether the file at path is an export of the book called
// name in encoding (it starts as one does) without the placeholder of a lost
// chapter.
bool HoldsWholeBook(const std::string& path, const Text& name, BookEncoding encoding) {
  const std::optional<Bytes> old = ReadWholeFile(path);
  if (!old) return false;
  const std::string_view text(reinterpret_cast<const char*>(old->data()), old->size());
  return text.starts_with(BookBytes(ConcatText(name, "\r\n\r\n"), encoding)) &&
         text.find(BookPiece(ScrapePhrases().chapterFailed, encoding)) == std::string_view::npos;
}

// WriteBookFile: the book's text into the file at path, in encoding.
WriteFailure WriteBookFile(const std::string& path, const Text& text, BookEncoding encoding) {
  return TryWriteWholeFile(path, std::string_view(BookBytes(text, encoding)));
}

// WriteBook: the buffer's text into the book's file, and the final status.
void WriteBook(const Text& name, Control* buffer, const SiteDescription& site,
               const SiteSettings& settings, ExportReport& report) {
  const Destination destination = OutputDirectory(site, settings);
  report.inDocuments = destination.documents;
  std::optional<std::string> fileName = BookFileName(name);
  report.path = ConcatText(destination.directory, "/", *fileName);
  // A gappy book never replaces a complete one: it goes beside it.
  if (report.failedChapters > 0 && HoldsWholeBook(report.path, name, site.encoding)) {
    fileName = BookFileName(ConcatText(name, ScrapePhrases().incompleteMark));
    report.path = ConcatText(destination.directory, "/", *fileName);
    report.besideComplete = true;
  }
  const WriteFailure failure = WriteBookFile(report.path, EditGetText(buffer), site.encoding);
  report.written = failure == WriteFailure::kNone;
  ProgressShow(0, 0);
  if (failure == WriteFailure::kInUse) {
    SetStatus(FileInUseStatus(TextFromUtf8(ShownPath(report.path))));
    SetStatusTip(TextFromUtf8(ShownPath(report.path)));
    return;
  }
  if (!report.written) {
    SetStatus(WriteFailedStatus(name, destination.place));
    return;
  }
  if (report.besideComplete) {
    SetStatus(BesideCompleteStatus(name, report.failedChapters, TextFromUtf8(*fileName)));
  } else if (report.failedChapters == 0) {
    SetStatus(DoneStatus(name, destination.place));
  } else {
    SetStatus(PartlyDoneStatus(name, report.failedChapters, destination.place));
  }
  SetStatusTip(TextFromUtf8(ShownPath(report.path)));
}

}  // namespace

ExportReport ExportBook(const Text& address, const Text& name, Control* buffer,
                        const SiteSettings& settings, BookMemory* memory) {
  ExportReport report;
  if (!settings.siteFileProblem.empty()) {
    SetStatus(settings.siteFileProblem);
    return report;
  }
  const SiteDescription site = SiteOf(settings);
  // Each file holds its own book only.
  EditClear(buffer);
  // Only the last book is remembered.
  if (memory != nullptr && memory->address != address) *memory = BookMemory{address, {}, 0};
  std::optional<Catalogue> catalogue = CatalogueEntries(address, name, site, settings);
  if (!catalogue) return report;
  report.chapters = TextListCount(catalogue->entries);
  if (report.chapters == 0) {
    SetStatus(NoChaptersStatus(name));
    return report;
  }
  if (!BookFileName(name)) {
    SetStatus(ScrapePhrases().badFileName);
    return report;
  }
  EditAppendText(buffer, ConcatText(name, "\r\n\r\n"));
  CollectChapters(*catalogue, buffer, site, settings, memory, report);
  WriteBook(name, buffer, site, settings, report);
  return report;
}

}  // namespace vellumara
