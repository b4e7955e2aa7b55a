#include "scrape/book_file.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace vellumara {
namespace {

// What separates the name, each title and each text in a book file. Its bytes
// lie below 0x40, so it never begins inside a double-byte character.
constexpr std::string_view kBreak = "\r\n\r\n";
constexpr std::size_t kNone = std::string_view::npos;

// The longest line that is taken for a possible title of a chapter the
// catalogue no longer lists.
constexpr std::size_t kLongestTitle = 256;

// One chapter as the headers found in the file divide it.
struct Segment {
  std::string_view title;
  std::size_t textBegin = 0;
  std::size_t textEnd = 0;
};

// Matchable: whether a header with this title can be found at all: one line,
// not empty.
bool Matchable(std::string_view title) {
  return !title.empty() && title.find_first_of("\r\n") == kNone;
}

// BreakPositions: where each "\r\n\r\n" of text begins, overlapping ones too
// ("\r\n\r\n\r\n" holds two).
std::vector<std::size_t> BreakPositions(std::string_view text) {
  std::vector<std::size_t> positions;
  for (std::size_t p = text.find(kBreak); p != kNone; p = text.find(kBreak, p + 1)) {
    positions.push_back(p);
  }
  return positions;
}

// LineEnd: where the line after the break at `at` ends: at the next break
// that does not overlap it; kNone when none follows.
std::size_t LineEnd(const std::vector<std::size_t>& breaks, std::size_t at) {
  const auto next = std::lower_bound(breaks.begin(), breaks.end(), at + kBreak.size());
  return next == breaks.end() ? kNone : *next;
}

// SegmentsOf: the chapters of body (the file after the name and its break),
// split at every header "\r\n\r\n" + title + "\r\n\r\n" of a catalogue title;
// empty unless body begins with such a header. Where a text ends in line
// breaks, the header is the one that leaves the title whole. hidden: two
// headers share a break ("\r\n\r\nA\r\n\r\nB\r\n\r\n"), so one of them
// lies in a text, and which one the file cannot say.
std::vector<Segment> SegmentsOf(std::string_view body,
                                const std::unordered_set<std::string_view>& titles, bool& hidden) {
  const std::vector<std::size_t> breaks = BreakPositions(body);
  std::vector<Segment> segments;
  std::size_t earliest = 0;  // a header may not share the break ending the last one
  hidden = false;
  for (const std::size_t at : breaks) {
    const std::size_t end = LineEnd(breaks, at);
    if (end == kNone) break;
    const std::string_view line = body.substr(at + kBreak.size(), end - at - kBreak.size());
    if (!titles.contains(line)) continue;
    if (at < earliest) {
      hidden = true;  // it overlaps the last header
      continue;
    }
    if (segments.empty() && at != 0) return {};
    if (!segments.empty()) segments.back().textEnd = at;
    segments.push_back({line, end + kBreak.size(), body.size()});
    earliest = end + kBreak.size();
  }
  return segments;
}

// CouldBeHeader: whether line, found between two blank lines inside a text,
// could be the header of a chapter the catalogue no longer lists: one short
// line that does not begin as a paragraph does, with a space.
bool CouldBeHeader(std::string_view line) {
  if (line.empty() || line.size() > kLongestTitle) return false;
  if (line.find_first_of("\r\n") != kNone) return false;
  return line[0] != ' ' && line[0] != '\t' && !line.starts_with("\xA1\xA1");
}

// HoldsForeignHeader: whether text holds, wholly inside it, a line between
// blank lines that could be a dropped chapter's header.
bool HoldsForeignHeader(std::string_view text) {
  const std::vector<std::size_t> breaks = BreakPositions(text);
  for (const std::size_t at : breaks) {
    const std::size_t end = LineEnd(breaks, at);
    if (end == kNone) return false;
    if (CouldBeHeader(text.substr(at + kBreak.size(), end - at - kBreak.size()))) return true;
  }
  return false;
}

using Counts = std::unordered_map<std::string_view, int>;

Counts CountTitles(const std::vector<Text>& titles) {
  Counts counts;
  for (const Text& title : titles) ++counts[title];
  return counts;
}

// OverCounted: whether the file holds each segment's header more often than
// the catalogue has its title: one of them, at least, lies inside a text.
std::vector<bool> OverCounted(const std::vector<Text>& titles,
                              const std::vector<Segment>& segments) {
  const Counts inCatalogue = CountTitles(titles);
  Counts inFile;
  for (const Segment& segment : segments) ++inFile[segment.title];
  std::vector<bool> over(segments.size(), false);
  for (std::size_t j = 0; j < segments.size(); ++j) {
    over[j] = inFile[segments[j].title] > inCatalogue.at(segments[j].title);
  }
  return over;
}

// MatchInOrder: for each entry, the segment that holds it (-1: none). An
// entry takes the next segment when the titles agree. Passed over: a segment
// whose title no later entry has, and an over-counted one of another title.
std::vector<int> MatchInOrder(const std::vector<Text>& titles, const std::vector<Segment>& segments,
                              const std::vector<bool>& overCounted) {
  Counts left = CountTitles(titles);
  std::vector<int> match(titles.size(), -1);
  std::size_t next = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const auto passedOver = [&](std::size_t j) {
      return left[segments[j].title] == 0 || (overCounted[j] && segments[j].title != titles[i]);
    };
    while (next < segments.size() && passedOver(next)) ++next;
    if (next < segments.size() && segments[next].title == titles[i]) {
      match[i] = static_cast<int>(next++);
    }
    --left[titles[i]];
  }
  return match;
}

// DoubtfulHeaders: the segments whose header may lie inside another chapter's
// text: an over-counted one, one matched to no entry, and the one before an
// unmatched one that over-counting does not explain (the file's order
// disagrees with the catalogue there, and either header may be the false one).
std::vector<bool> DoubtfulHeaders(const std::vector<Segment>& segments,
                                  const std::vector<int>& match,
                                  const std::vector<bool>& overCounted) {
  std::vector<bool> used(segments.size(), false);
  for (const int j : match) {
    if (j >= 0) used[static_cast<std::size_t>(j)] = true;
  }
  std::vector<bool> doubtful = overCounted;
  for (std::size_t j = 0; j < segments.size(); ++j) {
    if (used[j]) continue;
    doubtful[j] = true;
    if (j > 0 && !overCounted[j]) doubtful[j - 1] = true;
  }
  return doubtful;
}

// EndsInCutHeader: whether the last text of a file ends in the first part of
// the header that should follow it, next: the file was cut off there.
bool EndsInCutHeader(std::string_view text, const Text& next) {
  const Text header = ConcatText(kBreak, next, kBreak);
  for (std::size_t n = kBreak.size() + 1; n < header.size(); ++n) {
    if (text.ends_with(std::string_view(header).substr(0, n))) return true;
  }
  return false;
}

// CutAtTheEnd: whether the file's last chapter, held by entry i, may have
// been cut off with the file: its text is empty, or ends in part of the
// next entry's header.
bool CutAtTheEnd(std::string_view text, const std::vector<Text>& titles, std::size_t i) {
  if (text.empty()) return true;
  return i + 1 < titles.size() && EndsInCutHeader(text, titles[i + 1]);
}

}  // namespace

KeptChapters KeptChaptersOf(std::string_view file, std::string_view name,
                            const std::vector<Text>& titles, std::string_view placeholder) {
  KeptChapters kept;
  kept.texts.assign(titles.size(), std::nullopt);
  const std::string_view head = file.substr(0, name.size() + kBreak.size());
  if (name.empty() || head.size() != name.size() + kBreak.size() || !head.starts_with(name) ||
      !head.ends_with(kBreak)) {
    return kept;
  }
  const std::string_view body = file.substr(head.size());
  std::unordered_set<std::string_view> matchable;
  for (const Text& title : titles) {
    if (Matchable(title)) matchable.insert(title);
  }
  bool hidden = false;
  const std::vector<Segment> segments = SegmentsOf(body, matchable, hidden);
  if (segments.empty()) return kept;
  kept.ours = true;
  // A header hidden by another throws the order and the counts of the
  // headers off, anywhere in the file: nothing of it can be trusted.
  if (hidden) return kept;

  const std::vector<bool> overCounted = OverCounted(titles, segments);
  const std::vector<int> match = MatchInOrder(titles, segments, overCounted);
  const std::vector<bool> doubtful = DoubtfulHeaders(segments, match, overCounted);
  bool inPlace = segments.size() == titles.size();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const int j = match[i];
    inPlace = inPlace && j == static_cast<int>(i);
    if (j < 0) continue;
    const auto s = static_cast<std::size_t>(j);
    const Segment& segment = segments[s];
    const std::string_view text =
        body.substr(segment.textBegin, segment.textEnd - segment.textBegin);
    const bool cutShort = s + 1 < segments.size() && doubtful[s + 1];
    if (doubtful[s] || cutShort || text == placeholder || HoldsForeignHeader(text)) continue;
    if (s + 1 == segments.size() && CutAtTheEnd(text, titles, i)) continue;
    kept.texts[i] = text;
    ++kept.count;
  }
  kept.upToDate = inPlace && kept.count == static_cast<int>(titles.size());
  return kept;
}

}  // namespace vellumara
