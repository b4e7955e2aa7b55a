// The site file reader: the whole file is checked as bytes first (size,
// UTF-8, line ends), then read line by line into a copy of the defaults; a
// page section is collected on its own and checked when it ends.
#include "scrape/site_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/codepage.h"

namespace vellumara {
namespace {

// The sections a site file may have.
enum class Section { kNone, kSite, kSearch, kBook, kCatalogue, kChapter, kOutput, kPace };

// Matched against the lowercased section name. Section::kNone has no entry, so no header can open
// it.
constexpr std::array<std::pair<std::string_view, Section>, 7> kSections = {{
    {"site", Section::kSite},
    {"search", Section::kSearch},
    {"book", Section::kBook},
    {"catalogue", Section::kCatalogue},
    {"chapter", Section::kChapter},
    {"output", Section::kOutput},
    {"pace", Section::kPace},
}};

// A thing wrong, before it is given its line.
struct Problem {
  SiteFileFault fault;
  std::string what;  // UTF-8
  int line = 0;      // 0: the line being read
};

using Outcome = std::optional<Problem>;

// Shown: a piece of the file, short enough for the status bar: at most 40
// bytes, cut on a UTF-8 character boundary.
std::string Shown(std::string_view piece) {
  // Example: if a three-byte character fills indices 38 to 40, end steps back from 40 to 38, and
  // 38 bytes plus the ellipsis are shown.
  constexpr std::size_t kMax = 40;
  if (piece.size() <= kMax) return std::string(piece);
  std::size_t end = kMax;
  while (end > 0 && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80) --end;
  return std::string(piece.substr(0, end)) + "…";
}

// Only spaces and tabs are trimmed. Read has already removed the CR of a CR LF.
std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character are all 0x80 or above and
// pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// --- values ------------------------------------------------------------------

// Unescape: the inside of a quoted value with its escapes taken.
Outcome Unescape(std::string_view inside, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != '\\') {
      out += inside[i];
      continue;
    }
    // A backslash as the last character inside the quotes has nothing to escape. For example,
    // "abc\" is rejected.
    if (++i == inside.size()) {
      return Problem{SiteFileFault::kBadValue, "引号内的反斜杠后缺少字符(反斜杠本身请写作 \\\\)"};
    }
    switch (inside[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return Problem{
            SiteFileFault::kBadValue,
            "引号内有未知的转义 \\" + Shown(inside.substr(i, 1)) + "(可用 \\\" \\\\ \\r \\n \\t)"};
    }
  }
  return std::nullopt;
}

// Unquote: a value as the file means it: between its quotes with the escapes
// taken, or as written.
Outcome Unquote(std::string_view value, std::string& out) {
  // Values arrive already trimmed, so quoting is the only way to keep leading or trailing spaces,
  // as in " ". A lone quote is taken as written, and "" gives an empty value.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return Unescape(value.substr(1, value.size() - 2), out);
  }
  out = value;
  return std::nullopt;
}

// ClosingQuote: where the quoted text that opens value ends, past escapes;
// npos when it does not.
std::size_t ClosingQuote(std::string_view value) {
  // Starts at 1 because index 0 is the opening quote. A backslash skips the next character, so in
  // "a\"b" => x the quote that closes is at index 5.
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == '"') {
      return i;
    }
  }
  return std::string_view::npos;
}

// CleaningPair: "FIND => REPLACE", each side bare or quoted.
Outcome CleaningPair(std::string_view value, ReplacePair& pair) {
  const Problem shape{SiteFileFault::kBadValue, "清理规则应写作 clean = 查找 => 替换"};
  std::string find;
  std::string_view rest;
  // A quoted find side may itself contain "=>", so its end is located by its closing quote rather
  // than by searching for the arrow.
  if (value.starts_with('"')) {
    const std::size_t close = ClosingQuote(value);
    if (close == std::string_view::npos) {
      return Problem{SiteFileFault::kBadValue, "清理规则的引号没有结束"};
    }
    if (Outcome bad = Unescape(value.substr(1, close - 1), find)) return bad;
    // Only spaces or tabs may come between the closing quote and the arrow.
    rest = Trim(value.substr(close + 1));
    if (!rest.starts_with("=>")) return shape;
    rest.remove_prefix(2);
  } else {
    // A bare find side ends at the first "=>", so it cannot contain one.
    const std::size_t arrow = value.find("=>");
    if (arrow == std::string_view::npos) return shape;
    find = Trim(value.substr(0, arrow));
    rest = value.substr(arrow + 2);
  }
  // A quoted "" find side is rejected here as well.
  if (find.empty()) return Problem{SiteFileFault::kBadValue, "清理规则缺少要查找的文字"};
  std::string replace;
  // The replace side may be empty: "clean = <em> =>" gives the pair <em> to nothing.
  if (Outcome bad = Unquote(Trim(rest), replace)) return bad;
  pair = {TextFromUtf8(find), TextFromUtf8(replace)};
  return std::nullopt;
}

// HttpAddress: whether value is an http or https address with a host.
bool HttpAddress(std::string_view value) {
  const std::string lower = Lower(value.substr(0, 8));
  std::size_t host = 0;
  if (lower.starts_with("http://")) host = 7;
  if (lower.starts_with("https://")) host = 8;
  return host > 0 && host < value.size() && value[host] != '/' && value[host] != '?' &&
         value[host] != '#';
}

Outcome Address(std::string_view key, std::string_view value, Text& out) {
  if (!HttpAddress(value)) {
    return Problem{SiteFileFault::kNotHttp,
                   std::string(key) + " 不是 http 或 https 地址: " + Shown(value)};
  }
  // Addresses are stored as written in UTF-8, without conversion to the program's text.
  out = value;
  return std::nullopt;
}

// Base: scheme and host, without the trailing "/" a reader may add.
Outcome Base(std::string_view value, Text& out) {
  if (Outcome bad = Address("base", value, out)) return bad;
  // The find always succeeds because HttpAddress has already checked the scheme. The +2 is the
  // first byte of the host.
  const std::size_t host = out.find("//") + 2;
  if (out.ends_with('/')) out.pop_back();
  if (out.find_first_of("/?#", host) != std::string::npos) {
    return Problem{SiteFileFault::kBadValue,
                   "base 只能写协议和主机,如 http://www.example.com: " + Shown(value)};
  }
  return std::nullopt;
}

Outcome SearchAddressValue(std::string_view value, Text& out) {
  if (Outcome bad = Address("search", value, out)) return bad;
  if (out.find(kNamePlaceholder) == std::string::npos) {
    return Problem{SiteFileFault::kNoNamePlaceholder,
                   "search 地址中没有 {name}(书名放在那里): " + Shown(value)};
  }
  return std::nullopt;
}

// Choice: one of a list of names, any letter case.
template <typename T, std::size_t N>
Outcome Choice(std::string_view key, std::string_view value,
               const std::array<std::pair<std::string_view, T>, N>& choices, T& out) {
  // The names are collected for the message in the array's order. The list is only complete when
  // nothing matches, which is the only case that uses it.
  const std::string lower = Lower(value);
  std::string names;
  for (const auto& [name, choice] : choices) {
    if (lower == name) {
      out = choice;
      return std::nullopt;
    }
    names += names.empty() ? "" : "、";
    names += name;
  }
  return Problem{SiteFileFault::kBadValue,
                 std::string(key) + " 的值只能是 " + names + ": " + Shown(value)};
}

// These pairs are combined into a different list for each key. search_name_charset, for instance,
// accepts only gbk and utf-8.
constexpr std::pair<std::string_view, Charset> kGbkName{"gbk", Charset::kGbk};
constexpr std::pair<std::string_view, Charset> kGb18030Name{"gb18030", Charset::kGb18030};
constexpr std::pair<std::string_view, Charset> kUtf8Name{"utf-8", Charset::kUtf8};

constexpr std::array<std::pair<std::string_view, BookEncoding>, 4> kEncodings = {{
    {"gbk", BookEncoding::kGbk},
    {"gb18030", BookEncoding::kGb18030},
    {"utf-8", BookEncoding::kUtf8},
    {"utf-8-bom", BookEncoding::kUtf8Bom},
}};

// Number: a whole number from low to high.
Outcome Number(std::string_view key, std::string_view value, int low, int high, int& out) {
  // With at most nine digits, stoi stays below 2^31, so it cannot overflow. Signs, spaces and
  // other characters give -1, which is below every low used here. Leading zeros are accepted, so
  // "007" is 7.
  const bool digits =
      !value.empty() && value.size() <= 9 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int n = digits ? std::stoi(std::string(value)) : -1;
  if (n < low || n > high) {
    return Problem{SiteFileFault::kBadValue, std::string(key) + " 应为 " + std::to_string(low) +
                                                 " 到 " + std::to_string(high) +
                                                 " 的整数: " + Shown(value)};
  }
  out = n;
  return std::nullopt;
}

// --- page sections ---------------------------------------------------------------

// What one page section may hold: marker keys in start/end pairs, some of
// them required, and perhaps cleaning pairs.
struct PageKeys {
  // The pointers lead into the Reader's own page copies. Every key named in pairs or required also
  // appears in markers, which CheckPage relies on.
  std::vector<std::pair<std::string_view, Text*>> markers;
  // The two keys of a pair must be both empty or both set.
  std::vector<std::pair<std::string_view, std::string_view>> pairs;  // start, end
  std::vector<std::string_view> required;
  // When this is null, a clean key is looked up among the markers, does not match any, and is
  // reported as unknown.
  std::vector<ReplacePair>* clean = nullptr;
};

// The intro and author pairs are optional, but each must be given whole.
PageKeys KeysOf(SearchPageMarkers& p) {
  return {{{"result_start", &p.resultStart},
           {"result_end", &p.resultEnd},
           {"address_start", &p.addressStart},
           {"address_end", &p.addressEnd},
           {"name_start", &p.nameStart},
           {"name_end", &p.nameEnd},
           {"intro_start", &p.introStart},
           {"intro_end", &p.introEnd},
           {"author_start", &p.authorStart},
           {"author_end", &p.authorEnd}},
          {{"result_start", "result_end"},
           {"address_start", "address_end"},
           {"name_start", "name_end"},
           {"intro_start", "intro_end"},
           {"author_start", "author_end"}},
          {"result_start", "result_end", "address_start", "address_end", "name_start", "name_end"},
          &p.clean};
}

// Nothing is required, and refuse stands alone outside any pair. The marker list is still
// non-empty, which is how Close recognises a page section.
PageKeys KeysOf(BookPageMarkers& p) {
  return {{{"refuse", &p.refuse},
           {"catalogue_area_start", &p.catalogueAreaStart},
           {"catalogue_area_end", &p.catalogueAreaEnd},
           {"catalogue_link_start", &p.catalogueLinkStart},
           {"catalogue_link_end", &p.catalogueLinkEnd}},
          {{"catalogue_area_start", "catalogue_area_end"},
           {"catalogue_link_start", "catalogue_link_end"}},
          {},
          nullptr};
}

// entry_suffix is optional and belongs to no pair.
PageKeys KeysOf(CataloguePageMarkers& p) {
  return {{{"entry_start", &p.entryStart},
           {"entry_end", &p.entryEnd},
           {"entry_suffix", &p.entrySuffix},
           {"chapter_link_start", &p.chapterLinkStart},
           {"chapter_link_end", &p.chapterLinkEnd},
           {"title_start", &p.titleStart},
           {"title_end", &p.titleEnd}},
          {{"entry_start", "entry_end"},
           {"chapter_link_start", "chapter_link_end"},
           {"title_start", "title_end"}},
          {"entry_start", "entry_end", "chapter_link_start", "chapter_link_end", "title_start",
           "title_end"},
          nullptr};
}

PageKeys KeysOf(ChapterPageMarkers& p) {
  return {{{"text_start", &p.textStart}, {"text_end", &p.textEnd}},
          {{"text_start", "text_end"}},
          {"text_start", "text_end"},
          &p.clean};
}

// --- the reader --------------------------------------------------------------------

class Reader {
 public:
  // Section keys overwrite this copy of the defaults one at a time.
  explicit Reader(const SiteDescription& defaults) : site_(defaults) {}

  // Read: every line of text (checked bytes, without a byte-order mark).
  std::optional<SiteFileError> Read(std::string_view text);
  SiteDescription& site() { return site_; }

 private:
  Outcome Line(std::string_view line);
  Outcome Open(std::string_view name);
  Outcome Close();
  Outcome Key(std::string_view key, std::string_view value);
  Outcome SiteKey(std::string_view key, std::string_view value);
  Outcome OutputKey(std::string_view key, std::string_view value);
  Outcome PaceKey(std::string_view key, std::string_view value);
  Outcome PageKey(std::string_view key, std::string_view value);
  Outcome CheckPage();
  Problem Unknown(std::string_view key) const;

  SiteDescription site_;
  // Stays kNone until the first header, so keys before it can be rejected.
  Section section_ = Section::kNone;
  std::string sectionName_;
  // The header's line, where a key that was never written is reported.
  int sectionLine_ = 0;
  int line_ = 0;
  std::set<Section> seenSections_;
  std::map<std::string, int> keyLines_;  // the current section's keys and their lines
  // The page section being read, collected apart from the defaults.
  SearchPageMarkers searchPage_;
  BookPageMarkers bookPage_;
  CataloguePageMarkers cataloguePage_;
  ChapterPageMarkers chapterPage_;
  // Empty unless a page section is open.
  PageKeys page_;
};

std::optional<SiteFileError> Reader::Read(std::string_view text) {
  const auto error = [this](const Problem& bad) {
    return SiteFileError{bad.fault, bad.line != 0 ? bad.line : line_, TextFromUtf8(bad.what)};
  };
  std::size_t at = 0;
  // The <= reads a last line that has no LF. Text ending in LF yields one extra empty line, which
  // is harmless.
  while (at <= text.size()) {
    ++line_;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    at = end + 1;
    if (Outcome bad = Line(line)) return error(*bad);
  }
  // Checks and stores the final section, which no later header closes.
  if (Outcome bad = Close()) return error(*bad);
  return std::nullopt;
}

Outcome Reader::Line(std::string_view line) {
  line = Trim(line);
  // Comments are recognised only at the start of a line, so a value may contain ; or #.
  if (line.empty() || line.starts_with(';') || line.starts_with('#')) return std::nullopt;
  if (line.starts_with('[')) {
    if (!line.ends_with(']')) {
      return Problem{SiteFileFault::kBadLine, "节的名称应写作 [名称]: " + Shown(line)};
    }
    // The previous page section is checked when the next header arrives. Its errors point at its
    // own key or header line, not at this one.
    if (Outcome bad = Close()) return bad;
    return Open(Trim(line.substr(1, line.size() - 2)));
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
    return Problem{SiteFileFault::kBadLine,
                   "无法识别的行(应为 [节]、键 = 值 或以 ; 开头的注释): " + Shown(line)};
  }
  // The split is at the first =, so values may contain = and =>. For example, "clean = a => b"
  // gives the key clean and the value a => b. Keys are lowercased, but values are not.
  return Key(Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
}

Outcome Reader::Open(std::string_view name) {
  const std::string lower = Lower(name);
  const auto known = std::find_if(kSections.begin(), kSections.end(),
                                  [&](const auto& entry) { return entry.first == lower; });
  if (known == kSections.end()) {
    return Problem{SiteFileFault::kUnknownSection, "未知的节 [" + Shown(name) + "]"};
  }
  // Keyed by Section, so [Site] repeats [site].
  if (!seenSections_.insert(known->second).second) {
    return Problem{SiteFileFault::kRepeated, "重复的节 [" + lower + "]"};
  }
  section_ = known->second;
  sectionName_ = lower;
  sectionLine_ = line_;
  keyLines_.clear();
  switch (section_) {
    case Section::kSearch:
      page_ = KeysOf(searchPage_);
      break;
    case Section::kBook:
      page_ = KeysOf(bookPage_);
      break;
    case Section::kCatalogue:
      page_ = KeysOf(cataloguePage_);
      break;
    case Section::kChapter:
      page_ = KeysOf(chapterPage_);
      break;
    default:
      // Clearing it tells Close that there is no page to check.
      page_ = {};
      break;
  }
  return std::nullopt;
}

// Close: a page section that ends replaces the default page whole, once it
// is whole itself.
Outcome Reader::Close() {
  // Not a page section, or no section open at all.
  if (page_.markers.empty()) return std::nullopt;
  if (Outcome bad = CheckPage()) return bad;
  switch (section_) {
    case Section::kSearch:
      // The page replaces the default one whole. A [chapter] with only text_start and text_end
      // drops the default clean pairs.
      site_.searchPage = searchPage_;
      break;
    case Section::kBook:
      site_.bookPage = bookPage_;
      break;
    case Section::kCatalogue:
      site_.cataloguePage = cataloguePage_;
      break;
    case Section::kChapter:
      site_.chapterPage = chapterPage_;
      break;
    default:
      break;
  }
  page_ = {};
  return std::nullopt;
}

// CheckPage: the keys a page needs are there, and no pair is given by half.
Outcome Reader::CheckPage() {
  const auto value = [&](std::string_view key) -> const Text& {
    const auto found = std::find_if(page_.markers.begin(), page_.markers.end(),
                                    [&](const auto& m) { return m.first == key; });
    // found is always valid because every key passed in comes from the page's own tables.
    return *found->second;
  };
  const auto missing = [&](std::string_view key) -> Problem {
    const auto given = keyLines_.find(std::string(key));
    // The key was written but with an empty value, such as text_end = "", so its own line is
    // reported.
    if (given != keyLines_.end()) {
      return {SiteFileFault::kMissingKey, "键 " + std::string(key) + " 的值不能为空",
              given->second};
    }
    return {SiteFileFault::kMissingKey, "[" + sectionName_ + "] 节缺少键 " + std::string(key),
            sectionLine_};
  };
  // Required keys are checked before the pairs, so a missing required key is reported first.
  for (std::string_view key : page_.required) {
    if (value(key).empty()) return missing(key);
  }
  for (const auto& [start, end] : page_.pairs) {
    if (value(start).empty() != value(end).empty()) {
      // For example, if intro_start is set and intro_end is empty, intro_end is reported.
      return missing(value(start).empty() ? start : end);
    }
  }
  return std::nullopt;
}

Problem Reader::Unknown(std::string_view key) const {
  return {SiteFileFault::kUnknownKey,
          "未知的键 " + Shown(key) + "(在 [" + sectionName_ + "] 节中)"};
}

Outcome Reader::Key(std::string_view key, std::string_view value) {
  if (section_ == Section::kNone) {
    return Problem{SiteFileFault::kOutsideSection, "键 " + Shown(key) + " 前没有节(如 [site])"};
  }
  // clean may repeat because each line adds one pair. Every other key is recorded with its line
  // for CheckPage.
  if (key != "clean" && !keyLines_.try_emplace(std::string(key), line_).second) {
    return Problem{SiteFileFault::kRepeated, "重复的键 " + Shown(key)};
  }
  switch (section_) {
    case Section::kSite:
      return SiteKey(key, value);
    case Section::kOutput:
      return OutputKey(key, value);
    case Section::kPace:
      return PaceKey(key, value);
    default:
      return PageKey(key, value);
  }
}

Outcome Reader::SiteKey(std::string_view key, std::string_view raw) {
  std::string value;
  // Unquoting comes first, so a quoted address or choice is checked without its quotes.
  if (Outcome bad = Unquote(raw, value)) return bad;
  if (key == "name") {
    // The name is converted to the program's text, while addresses stay UTF-8.
    site_.name = TextFromUtf8(value);
    return std::nullopt;
  }
  if (key == "search") return SearchAddressValue(value, site_.search);
  if (key == "base") return Base(value, site_.base);
  if (key == "search_name_charset") {
    return Choice(key, value, std::array{kGbkName, kUtf8Name}, site_.searchNameCharset);
  }
  if (key == "search_charset") {
    return Choice(key, value, std::array{kUtf8Name, kGbkName, kGb18030Name}, site_.searchCharset);
  }
  if (key == "page_charset") {
    return Choice(key, value, std::array{kGbkName, kGb18030Name, kUtf8Name}, site_.pageCharset);
  }
  return Unknown(key);
}

Outcome Reader::OutputKey(std::string_view key, std::string_view raw) {
  std::string value;
  if (Outcome bad = Unquote(raw, value)) return bad;
  if (key == "encoding") return Choice(key, value, kEncodings, site_.encoding);
  if (key == "folder") {
    // Stored without conversion.
    site_.folder = value;  // a path: the file system's UTF-8
    return std::nullopt;
  }
  return Unknown(key);
}

Outcome Reader::PaceKey(std::string_view key, std::string_view raw) {
  std::string value;
  if (Outcome bad = Unquote(raw, value)) return bad;
  // Ranges: pause_ms 0 to 60000, tries 1 to 20, give_up_after 1 to 100000.
  if (key == "pause_ms") return Number(key, value, 0, 60000, site_.pauseMs);
  if (key == "tries") return Number(key, value, 1, 20, site_.tries);
  if (key == "give_up_after") return Number(key, value, 1, 100000, site_.giveUpAfter);
  return Unknown(key);
}

Outcome Reader::PageKey(std::string_view key, std::string_view raw) {
  // clean exists only in [search] and [chapter]. Pairs are appended in file order, the order in
  // which they are applied.
  if (key == "clean" && page_.clean != nullptr) {
    ReplacePair pair;
    if (Outcome bad = CleaningPair(raw, pair)) return bad;
    page_.clean->push_back(std::move(pair));
    return std::nullopt;
  }
  const auto marker = std::find_if(page_.markers.begin(), page_.markers.end(),
                                   [&](const auto& m) { return m.first == key; });
  if (marker == page_.markers.end()) return Unknown(key);
  std::string value;
  // A bare value keeps any inner quotes, so text_start = <div id="content"> is taken as written.
  if (Outcome bad = Unquote(raw, value)) return bad;
  *marker->second = TextFromUtf8(value);
  return std::nullopt;
}

// --- the file as bytes -----------------------------------------------------------

int LineAt(std::string_view bytes, std::size_t at) {
  // Counts the LFs before at, so the first line is 1.
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + at, '\n'));
}

// CheckBytes: the file is small enough, UTF-8 without NUL, and every CR ends
// a line.
std::optional<SiteFileError> CheckBytes(std::string_view bytes) {
  const auto fail = [&](SiteFileFault fault, std::size_t at, std::string_view what) {
    return SiteFileError{fault, LineAt(bytes, at), TextFromUtf8(what)};
  };
  // The size is checked before any scan. The error points at the line holding byte 64 KiB.
  if (bytes.size() > kMaxSiteFileBytes) {
    return fail(SiteFileFault::kTooLarge, kMaxSiteFileBytes, "文件超过 64 KiB");
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    if (p[i] == 0) return fail(SiteFileFault::kNotUtf8, i, "文件含有空字节(NUL),不是文本");
    // A CR that is not followed by LF fails wherever it stands, at the end of the file as well.
    if (p[i] == '\r' && (i + 1 == bytes.size() || p[i + 1] != '\n')) {
      return fail(SiteFileFault::kBadLine, i, "行尾只能是 CR LF 或 LF");
    }
    const std::size_t n = Utf8CharacterLength(bytes, i);
    // A length of 0 marks bytes that do not form a UTF-8 character.
    if (n == 0) return fail(SiteFileFault::kNotUtf8, i, "文件不是 UTF-8 编码");
    i += n;
  }
  return std::nullopt;
}

}  // namespace

SiteFileResult ParseSiteFile(std::string_view bytes, const SiteDescription& defaults) {
  if (std::optional<SiteFileError> bad = CheckBytes(bytes)) return {std::nullopt, *bad};
  // The mark is removed after the check, since it is valid UTF-8. Removing it keeps it out of the
  // first line.
  if (bytes.starts_with("\xef\xbb\xbf")) bytes.remove_prefix(3);
  Reader reader(defaults);
  if (std::optional<SiteFileError> bad = reader.Read(bytes)) return {std::nullopt, *bad};
  // The error is left default when a site is given.
  return {std::move(reader.site()), {}};
}

}  // namespace vellumara
