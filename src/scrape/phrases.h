// The fixed texts of the two commands: status texts and what stands in for a
// missing field, in code page 936. Written in UTF-8 for the reader and
// converted once, on first use. (The pages' markers are the site's:
// scrape/site_description.h.)
//
//   const Phrases& p = ScrapePhrases();
//   SetStatus(p.searching);
//   SetStatus(FoundStatus(name));
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "text/text.h"

namespace vellumara {

struct Phrases {
  Text noIntro;        // stands in for a search result without an introduction
  Text chapterFailed;  // stands in for a chapter that could not be had
  // status texts that name nothing
  Text searching, searchDone, searchNoReply, searchBroken, noSiteConfigured;
  Text badBook, selectFirst, bookPageFailed, catalogueFailed, badFileName;
  Text incompleteMark;  // added to the name of a book written beside its complete file
};

// ScrapePhrases: the texts, built on the first call (thread-safe).
[[nodiscard]] const Phrases& ScrapePhrases();

// The status texts that name a book, a chapter or a number.
[[nodiscard]] Text SearchHttpErrorStatus(int status);         // the service answered status
[[nodiscard]] Text NothingFoundStatus(const Text& name);      // the search found no book
[[nodiscard]] Text OpeningStatus(const Text& name);           // the export starts
[[nodiscard]] Text FoundStatus(const Text& name);             // the book page was accepted
[[nodiscard]] Text CatalogueMissingStatus(const Text& name);  // no catalogue link
[[nodiscard]] Text ParsingStatus(const Text& name);           // the catalogue was fetched
[[nodiscard]] Text NoChaptersStatus(const Text& name);        // the catalogue lists none
[[nodiscard]] Text WorkingStatus(const Text& title);          // one chapter
// A page failed and is tried again: which page (BookPageWhat, CatalogueWhat
// or ChapterWhat), the try that failed and the pause before the next.
[[nodiscard]] Text RetryStatus(const Text& what, int attempt, std::chrono::milliseconds pause);
[[nodiscard]] Text BookPageWhat();
[[nodiscard]] Text CatalogueWhat();
[[nodiscard]] Text ChapterWhat(const Text& title);
// An update of the book from its earlier file: kept chapters are taken from
// it, only the missing ones are asked for.
[[nodiscard]] Text UpdatingStatus(const Text& name, int kept, int missing);
// The file already holds every chapter of the catalogue, in order.
[[nodiscard]] Text UpToDateStatus(const Text& name, int chapters);
// The site lost so many chapters in a row that the rest are not asked for.
[[nodiscard]] Text GaveUpStatus(int failuresInARow, int chaptersLeft);
// OutcomeCell: what an exported row's "状态" cell says: the book written
// whole, written with failedChapters missing, or not written.
[[nodiscard]] Text OutcomeCell(bool written, int failedChapters);
// How many lost chapters the "状态" cell's tip names at most.
inline constexpr std::size_t kLostTitlesShown = 20;
// LostChaptersTip: the "状态" cell's tip for a book that lost `lost` chapters,
// the first of them titled titles (catalogue order): the titles one per line
// (LF between), at most kLostTitlesShown, then a line "…" when more were
// lost; empty when none was. A line break inside a title becomes a space, so
// each line is one chapter.
[[nodiscard]] Text LostChaptersTip(const std::vector<Text>& titles, int lost);

// Where a book was written, as the final statuses name it.
[[nodiscard]] Text ProgramPlace();    // the program's directory
[[nodiscard]] Text DocumentsPlace();  // the documents folder
[[nodiscard]] Text ChosenPlace();     // the folder the site file names
[[nodiscard]] Text DoneStatus(const Text& name, const Text& place);  // written, every chapter had
[[nodiscard]] Text PartlyDoneStatus(const Text& name, int failedChapters,
                                    const Text& place);                     // written, some lost
[[nodiscard]] Text WriteFailedStatus(const Text& name, const Text& place);  // not written
// Not written: another program holds the file at path (code page 936) open.
[[nodiscard]] Text FileInUseStatus(const Text& path);
// Written with gaps beside a complete file of the same book, as fileName.
[[nodiscard]] Text BesideCompleteStatus(const Text& name, int failedChapters, const Text& fileName);

// The site file at path (UTF-8) was read; the site is called name.
[[nodiscard]] Text SiteFileReadStatus(std::string_view path, const Text& name);
// The site file at path (UTF-8) cannot be used: what is wrong on which line.
[[nodiscard]] Text SiteFileProblemStatus(std::string_view path, int line, const Text& what);

}  // namespace vellumara
