// An earlier file of a book, read back as the memory of an update: which
// chapters of today's catalogue it already holds, so that only the rest are
// fetched.
//
//   KeptChapters kept = KeptChaptersOf(file, name, titles, placeholder);
//   for (std::size_t i = 0; i < titles.size(); ++i)
//     if (!kept.texts[i]) Fetch(i);           // else *kept.texts[i] goes in as it is
//
// A book file is the book's name, then for every chapter "\r\n\r\n" + title +
// "\r\n\r\n" + its cleaned text. A text may itself hold "\r\n\r\n" and lines
// that look like titles, so the file cannot be split without the catalogue;
// where the split is not certain, the chapters concerned are left to be
// fetched rather than guessed.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace vellumara {

// What an earlier file gives an update of the book.
struct KeptChapters {
  // The file begins with the book's name and the header of one of the
  // catalogue's chapters; otherwise it is not this book's, and nothing is kept.
  bool ours = false;
  // One per catalogue entry: the chapter's text as the file holds it (a view
  // into the file's text, which must outlive it), or nothing when the entry
  // is to be fetched.
  std::vector<std::optional<std::string_view>> texts;
  // How many entries have a text.
  int count = 0;
  // The file holds exactly the catalogue's chapters, each whole, in order:
  // an export now would write the same bytes.
  bool upToDate = false;
};

// KeptChaptersOf: the chapters of file (the text of an earlier export) that
// the catalogue's entries, titled titles in order, can take without asking
// the site. An entry is kept when the file's next chapter has its title and
// a text that is not placeholder (the line a lost chapter was written with);
// duplicate titles are matched in order. Not kept, so fetched:
//  - an entry the file does not hold at that place (a new, inserted or
//    renamed chapter);
//  - the chapters around a header the file holds more often than the
//    catalogue has that title, or that comes out of order: a text may hold
//    the header of another chapter, and the split there is ambiguous;
//  - a chapter whose text holds a line between blank lines that could be the
//    header of a chapter the site has since dropped or renamed.
[[nodiscard]] KeptChapters KeptChaptersOf(std::string_view file, std::string_view name,
                                          const std::vector<Text>& titles,
                                          std::string_view placeholder);

}  // namespace vellumara
