// Reading a site file: the bytes of vellumara-site.ini in, a description of
// the site out, or the first thing wrong with the file and its line.
//
//   SiteFileResult read = ParseSiteFile(bytes, BuiltInSite());
//   if (!read.site) SetStatus(read.error.what);   // and the line, read.error.line
//
// The file is UTF-8 (a byte-order mark allowed), at most kMaxSiteFileBytes:
//
//   ; a comment; # one too
//   [site]
//   name = 某书站
//   base = https://www.example.com
//   [chapter]
//   text_start = <div id="content">
//   text_end = "</div>"
//   clean = "&nbsp;" => " "
//
// A value that begins and ends with a double quote (two characters or more)
// is taken between them, with \" \\ \r \n \t standing for a quote, a
// backslash, CR, LF and tab; any other is taken as written, without the
// spaces around it. [site], [output] and [pace] change the defaults key by
// key; each of [search], [book], [catalogue] and [chapter] replaces the
// default description of its page whole. A file with anything wrong gives no
// description at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "scrape/site_description.h"
#include "text/text.h"

namespace vellumara {

inline constexpr std::size_t kMaxSiteFileBytes = 64 * 1024;

// What is wrong with a site file.
enum class SiteFileFault {
  kTooLarge,           // over kMaxSiteFileBytes
  kNotUtf8,            // bytes that are not UTF-8 text, a NUL among them
  kBadLine,            // neither a section, a key, a comment nor blank
  kUnknownSection,     // a section the program does not know
  kUnknownKey,         // a key its section does not have
  kRepeated,           // a section or key given twice (cleaning pairs aside)
  kOutsideSection,     // a key before the first section
  kBadValue,           // a value outside its list or range, or badly quoted
  kMissingKey,         // a page section without a key it needs, or with half a pair
  kNoNamePlaceholder,  // a search address without "{name}"
  kNotHttp,            // an address that is not http or https
};

struct SiteFileError {
  SiteFileFault fault = SiteFileFault::kBadLine;
  int line = 0;  // from 1
  Text what;     // what is wrong, for the reader: the program's text
};

struct SiteFileResult {
  std::optional<SiteDescription> site;  // none when the file cannot be used
  SiteFileError error;                  // when there is no site
};

// ParseSiteFile: the description that bytes, a whole site file, make of
// defaults; or the first error, with its line. Never half a description.
[[nodiscard]] SiteFileResult ParseSiteFile(std::string_view bytes, const SiteDescription& defaults);

}  // namespace vellumara
