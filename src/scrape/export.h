// The TXT export: the selected book becomes one text file, code page 936
// unless the site file asks for another encoding.
//
//   ExportReport report = ExportBook(address, name, controls.编辑框2);
//
// Runs on the export worker's thread; every window access goes through the
// window operations.
#pragma once

#include <string>
#include <vector>

#include "scrape/site.h"
#include "text/text.h"
#include "window/window_ops.h"

namespace vellumara {

// What one export came to.
struct ExportReport {
  bool written = false;         // the file holds the book
  int chapters = 0;             // catalogue entries
  int failedChapters = 0;       // entries whose text could not be had
  std::string path;             // the file written, in the file system's encoding
  bool inDocuments = false;     // written to the documents folder: the program's was not writable
  bool besideComplete = false;  // written beside a complete file under an "incomplete" name
  bool upToDate = false;        // the file held every chapter already and was left as it was
  // The titles of the first lost entries, in catalogue order: as many as the
  // "状态" cell's tip names (kLostTitlesShown), however many were lost.
  std::vector<Text> lostTitles;
};

// ExportBook: fetches the book page at address, its catalogue and every chapter
// one after another, as the site's description cuts them, collects
// "name\r\n\r\n" and per chapter "\r\n\r\n" + title + "\r\n\r\n" + cleaned text
// in buffer (emptied first), and takes the buffer's text out again to write it
// in the site's encoding to <output directory>/<name>.txt: the folder the site file names, else the
// program's directory, or the documents folder when that cannot be written.
// A site file that cannot be used is the only status, and nothing is asked
// for. Shows its progress and its outcome with
// SetStatus, and the file's full path with SetStatusTip. A chapter that fails
// after its retries keeps its header and a placeholder line; a book with such
// gaps never replaces a complete file of the same book, but goes beside it as
// <name>（不完整）.txt. Nothing is written when the book is refused, its page or
// catalogue cannot be had, the catalogue lists no chapter, or the name leaves
// no usable file name. A file another program holds open and will not let go
// of stays as it was, and the status names it.
// An earlier file of the book in the output directory, <name>.txt or the
// gappy one beside it, is its memory: the chapters it holds in their place
// are taken from it (from the complete file first) and only the others are
// asked for. When the complete file holds every chapter of the catalogue in
// order it is left as it is. A complete book written removes the gappy file.
ExportReport ExportBook(const Text& address, const Text& name, Control* buffer,
                        const SiteSettings& settings = {});

}  // namespace vellumara
