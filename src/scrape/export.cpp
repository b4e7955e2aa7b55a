#include "scrape/export.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/book_file.h"
#include "scrape/chapter_feed.h"
#include "scrape/file_name.h"
#include "scrape/links.h"
#include "scrape/pages.h"
#include "scrape/phrases.h"
#include "scrape/piece_room.h"
#include "text/charsets.h"
#include "text/codepage.h"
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

// ChapterTitles: the title of every catalogue entry, in order.
std::vector<Text> ChapterTitles(const Catalogue& catalogue, const CataloguePageMarkers& m) {
  std::vector<Text> titles;
  for (int i = 1; i <= TextListCount(catalogue.entries); ++i) {
    titles.push_back(ChapterTitle(TextListItem(catalogue.entries, i), m));
  }
  return titles;
}

// Kept: per catalogue entry, the cleaned text an earlier file of the book
// holds for it, or nothing when it is to be fetched.
using Kept = std::vector<std::optional<std::string_view>>;

// ChapterSources: the page of each entry that is not kept, in order (none
// for a link that would leave the site).
std::vector<ChapterSource> ChapterSources(const Catalogue& catalogue, const Kept& kept,
                                          const SiteDescription& site,
                                          const SiteSettings& settings) {
  const CataloguePageMarkers& m = site.cataloguePage;
  std::vector<ChapterSource> sources;
  for (int i = 1; i <= TextListCount(catalogue.entries); ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    if (kept[at]) continue;
    const Text link =
        TextBetween(TextListItem(catalogue.entries, i), m.chapterLinkStart, m.chapterLinkEnd);
    ChapterSource source;
    source.address = PageLink(link, catalogue.address, site.base, LinkRuleOf(settings));
    source.afterFetched = at > 0 && !kept[at - 1];
    if (at > 0) source.afterKept = kept[at - 1];
    sources.push_back(std::move(source));
  }
  return sources;
}

// Chapters go into the buffer in pieces of about this size: each append is a
// hand-off to the window's thread, and the hidden buffer shows nothing before
// the book is written.
constexpr std::size_t kBufferPiece = 1 << 16;

// AppendChapter: the chapter's header and text at the end of pending; a
// piece grown large enough goes on into the buffer.
void AppendChapter(Text& pending, const Text& title, std::string_view text, Control* buffer) {
  if (pending.empty() && pending.capacity() < kBufferPiece) {
    pending = PieceWithRoom(kBufferPiece + kBufferPiece / 4);
  }
  pending.append("\r\n\r\n").append(title).append("\r\n\r\n").append(text);
  if (pending.size() >= kBufferPiece) EditAppendText(buffer, std::exchange(pending, Text()));
}

// CollectChapters: every chapter's header and text, or the placeholder, into
// buffer, in catalogue order: a kept text as it is, the others fetched and
// cleaned; counts the lost ones in report and keeps their first titles. The
// pages are fetched on a thread of their own, so the window's work for one
// chapter overlaps the fetching of the next.
void CollectChapters(const Catalogue& catalogue, const std::vector<Text>& titles, const Kept& kept,
                     Control* buffer, const SiteDescription& site, const SiteSettings& settings,
                     ExportReport& report) {
  const ChapterPageMarkers& chapter = site.chapterPage;
  std::vector<ChapterSource> sources = ChapterSources(catalogue, kept, site, settings);
  const int toFetch = static_cast<int>(sources.size());
  ChapterFeed feed(
      std::move(sources), site.pageCharset, settings,
      [&chapter](const Page& page) { return ChapterText(page, chapter); },
      [&chapter](const Text& text) { return ReplacePairs(text, chapter.clean); });
  ProgressShow(0, toFetch);
  Text pending;  // chapters not yet in the buffer
  int fetched = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const Text& title = titles[i];
    if (kept[i]) {
      AppendChapter(pending, title, *kept[i], buffer);
      continue;
    }
    PumpEvents();
    SetStatus(WorkingStatus(title));
    ChapterEvent event = feed.Next();
    for (; event.retry; event = feed.Next()) {
      SetStatus(RetryStatus(ChapterWhat(title), event.attempt, event.pause));
    }
    if (event.firstGivenUp) {
      SetStatus(GaveUpStatus(settings.maxFailuresInARow, toFetch - fetched));
    }
    if (!event.text) {
      ++report.failedChapters;
      if (report.lostTitles.size() < kLostTitlesShown) report.lostTitles.push_back(title);
    }
    // Cleaning is done here rather than where the pages are fetched, so the
    // next page is not kept waiting for it.
    AppendChapter(
        pending, title,
        event.text ? ReplacePairs(*event.text, chapter.clean) : ScrapePhrases().chapterFailed,
        buffer);
    ProgressShow(++fetched, toFetch);
  }
  if (!pending.empty()) EditAppendText(buffer, std::move(pending));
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

// WriteBookFile: the book's text, held in texts, into the file at path, in
// encoding, converted a piece at a time: a long book is in memory once as
// text, not once more as bytes.
WriteFailure WriteBookFile(const std::string& path, const std::vector<Text>& texts,
                           BookEncoding encoding) {
  BookPieces pieces(texts, encoding);
  return TryWriteFileFrom(path, [&pieces](std::string_view& piece) { return pieces.Next(piece); });
}

// The book's file and the one a gappy export goes to beside it.
struct BookPaths {
  std::string complete;
  std::optional<std::string> incomplete;
  std::string incompleteName;  // as the status names it
};

// IncompleteFileName: the name of the gappy file of the book called name:
// the mark after the name, the name shortened where the whole would not fit.
std::optional<std::string> IncompleteFileName(const Text& name) {
  const std::string end = TextToUtf8(ConcatText(ScrapePhrases().incompleteMark, ".txt"));
  Text shorter = name;
  while (!shorter.empty()) {
    std::optional<std::string> file =
        BookFileName(ConcatText(shorter, ScrapePhrases().incompleteMark));
    if (file && file->ends_with(end)) return file;
    std::size_t last = 0;
    for (std::size_t at = 0; at < shorter.size(); at += CharacterLength(shorter, at)) last = at;
    shorter.resize(last);
  }
  return std::nullopt;
}

BookPaths PathsOf(const Destination& destination, const Text& name) {
  BookPaths paths;
  paths.complete = ConcatText(destination.directory, "/", *BookFileName(name));
  const std::optional<std::string> incomplete = IncompleteFileName(name);
  if (incomplete) {
    paths.incomplete = ConcatText(destination.directory, "/", *incomplete);
    paths.incompleteName = *incomplete;
  }
  return paths;
}

// WritesSameBytes: whether writing text in encoding gives the bytes of file
// (not so for a file written in another encoding); compared a piece at a
// time.
bool WritesSameBytes(std::string_view file, const Text& text, BookEncoding encoding) {
  std::size_t at = 0;
  BookPieces pieces(text, encoding);
  for (std::string_view piece; pieces.Next(piece); at += piece.size()) {
    if (file.substr(at, piece.size()) != piece) return false;
  }
  return at == file.size();
}

// A book file read back.
struct BookFileText {
  Text text;                     // empty when there is none
  bool cut = false;              // it ends in part of a character (read as '?'): cut off
  bool writesSameBytes = false;  // writing text gives the file's bytes again
};

// ReadBookFile: the book file at path, read in encoding. With askSameBytes,
// whether writing its text gives its bytes is asked while the bytes are still
// there, so they need not be read a second time.
BookFileText ReadBookFile(const std::optional<std::string>& path, BookEncoding encoding,
                          bool askSameBytes) {
  BookFileText file;
  if (!path) return file;
  const std::optional<Bytes> bytes = ReadWholeFile(*path);
  if (!bytes) return file;
  // An update holds the file as bytes and as text: no room kept beside them.
  ForgetPieceRoom();
  file.text = BookText(*bytes, encoding);
  file.cut = !bytes->empty() && bytes->back() != '?' && file.text.ends_with('?');
  file.writesSameBytes =
      askSameBytes &&
      WritesSameBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      file.text, encoding);
  return file;
}

// KeptOf: what the earlier file text of the book gives the entries titled
// titles; a file cut off gives up the chapter it ends in.
KeptChapters KeptOf(const Text& text, bool cut, const Text& name, const std::vector<Text>& titles) {
  KeptChapters kept = KeptChaptersOf(text, name, titles, ScrapePhrases().chapterFailed);
  if (!cut) return kept;
  for (std::optional<std::string_view>& chapter : kept.texts) {
    if (chapter && chapter->data() + chapter->size() == text.data() + text.size()) {
      chapter.reset();
      --kept.count;
      kept.upToDate = false;
    }
  }
  return kept;
}

// The book's earlier files, read back for an update.
struct EarlierBook {
  Text complete, incomplete;  // the files' texts: the kept views point into them
  Kept kept;                  // per entry: the complete file's text, else the incomplete one's
  int count = 0;              // entries kept
  bool upToDate = false;      // the complete file is what an export would write now
};

// ReadEarlierBook: what the files at paths give an export of the book called
// name whose catalogue has titles.
void ReadEarlierBook(const BookPaths& paths, const Text& name, const std::vector<Text>& titles,
                     BookEncoding encoding, EarlierBook& earlier) {
  // Only the complete file can be left as it is.
  BookFileText completeFile = ReadBookFile(paths.complete, encoding, true);
  BookFileText incompleteFile = ReadBookFile(paths.incomplete, encoding, false);
  earlier.complete = std::move(completeFile.text);
  earlier.incomplete = std::move(incompleteFile.text);
  const KeptChapters complete = KeptOf(earlier.complete, completeFile.cut, name, titles);
  const KeptChapters incomplete = KeptOf(earlier.incomplete, incompleteFile.cut, name, titles);
  earlier.kept.assign(titles.size(), std::nullopt);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    earlier.kept[i] = complete.texts[i] ? complete.texts[i] : incomplete.texts[i];
    if (earlier.kept[i]) ++earlier.count;
  }
  earlier.upToDate = complete.upToDate && completeFile.writesSameBytes;
}

// WriteBook: the buffer's text into the book's file, and the final status. A
// complete book takes the place of a gappy file beside it.
void WriteBook(const Text& name, Control* buffer, const Destination& destination,
               const BookPaths& paths, const SiteDescription& site, ExportReport& report) {
  // The buffer hands its pieces over rather than a copy of the whole book;
  // their room serves the next book.
  std::vector<Text> book = EditTakeText(buffer);
  // It holds the book's name at least: one that hands back nothing belongs to
  // a window closed meanwhile, and an empty book must not replace the file.
  if (book.empty()) return;
  report.inDocuments = destination.documents;
  report.path = paths.complete;
  // A gappy book never replaces a complete one: it goes beside it.
  if (report.failedChapters > 0 && paths.incomplete &&
      HoldsWholeBook(report.path, name, site.encoding)) {
    report.path = *paths.incomplete;
    report.besideComplete = true;
  }
  const WriteFailure failure = WriteBookFile(report.path, book, site.encoding);
  KeepPieceRoom(std::move(book));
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
  if (report.failedChapters == 0 && paths.incomplete) RemoveFile(*paths.incomplete);
  if (report.besideComplete) {
    SetStatus(
        BesideCompleteStatus(name, report.failedChapters, TextFromUtf8(paths.incompleteName)));
  } else if (report.failedChapters == 0) {
    SetStatus(DoneStatus(name, destination.place));
  } else {
    SetStatus(PartlyDoneStatus(name, report.failedChapters, destination.place));
  }
  SetStatusTip(TextFromUtf8(ShownPath(report.path)));
}

}  // namespace

ExportReport ExportBook(const Text& address, const Text& name, Control* buffer,
                        const SiteSettings& settings) {
  ExportReport report;
  if (!settings.siteFileProblem.empty()) {
    SetStatus(settings.siteFileProblem);
    return report;
  }
  const SiteDescription site = SiteOf(settings);
  // Each file holds its own book only.
  EditClear(buffer);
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
  const Destination destination = OutputDirectory(site, settings);
  const BookPaths paths = PathsOf(destination, name);
  const std::vector<Text> titles = ChapterTitles(*catalogue, site.cataloguePage);
  // The book's own file is the memory of what was had before.
  EarlierBook earlier;
  ReadEarlierBook(paths, name, titles, site.encoding, earlier);
  const int missing = report.chapters - earlier.count;
  if (missing == 0 && earlier.upToDate) {
    // An export now would write the same bytes: the file stays as it is.
    report.written = true;
    report.upToDate = true;
    report.inDocuments = destination.documents;
    report.path = paths.complete;
    if (paths.incomplete) RemoveFile(*paths.incomplete);
    ProgressShow(0, 0);
    SetStatus(UpToDateStatus(name, report.chapters));
    SetStatusTip(TextFromUtf8(ShownPath(report.path)));
    return report;
  }
  if (earlier.count > 0 && missing > 0) SetStatus(UpdatingStatus(name, earlier.count, missing));
  EditAppendText(buffer, ConcatText(name, "\r\n\r\n"));
  CollectChapters(*catalogue, titles, earlier.kept, buffer, site, settings, report);
  earlier = {};  // the buffer holds what was kept: the files' texts may go before the write
  WriteBook(name, buffer, destination, paths, site, report);
  return report;
}

}  // namespace vellumara
