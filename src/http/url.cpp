// Address decomposition. Every step is a text primitive with its own edge rules
// (positions from 1, -1 for nothing found, clamped counts); the results the
// request routine sees, odd ones included, follow from those rules.
#include "http/url.h"

#include <utility>

#include "text/markers.h"

namespace vellumara {

namespace {

bool Equal(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Cut a ":port" off unless the caller wants it kept.
Text DropPort(Text s, bool keepPort) {
  if (keepPort) {
    return s;
  }
  const int m = FindText(s, ":", std::nullopt, false);
  if (m == -1) {
    return s;
  }
  return TextLeft(s, m - 1);
}

// The text between the scheme and the next "/"; the address always gets a
// slash at its end first, so a bare host still has one after it.
Text StandardHost(std::string_view address, bool mainDomain) {
  Text s = ToLowerCase(address);
  if (!Equal(TextRight(s, 1), "/")) {
    s = ConcatText(s, "/");
  }
  if (Equal(TextLeft(s, 8), "https://")) {
    s = TextBetween(s, "https://", "/");
  } else {
    if (FindText(s, "http://", std::nullopt, false) == -1) {
      s = ConcatText("http://", s);
    }
    s = TextBetween(s, "http://", "/");
  }
  if (mainDomain) {
    // A port still sticks to the last label here and stays with it.
    const TextList labels = SplitText(s, ".");
    const int n = TextListCount(labels);
    if (n > 1) {
      s = ConcatText(TextListItem(labels, n - 1), ".", TextListItem(labels, n));
    }
  }
  return s;
}

// The host cut down to a number of labels counted from the right, by stepping
// through its dots from the end.
Text LevelHost(std::string_view address, bool mainDomain, int levels) {
  Text s = ToLowerCase(address);
  s = ReplaceSubtext(s, "http://", "", std::nullopt, std::nullopt, true);
  s = ReplaceSubtext(s, "https://", "", std::nullopt, std::nullopt, true);
  const int slash = FindText(s, "/", std::nullopt, false);
  if (slash != -1) {
    s = TextLeft(s, slash - 1);
  }
  const int length = TextLength(s);
  int p = length;
  for (int i = 0; i < levels; ++i) {
    // Once no dot is left, p is -1 and every further search gives -1 again.
    p = FindTextReverse(s, ".", p, false);
  }
  const int q = FindTextReverse(s, ".", p, false);
  if (mainDomain) {
    // q = -1 asks for length + 1 bytes, which is all of s.
    return TextRight(s, length - q);
  }
  if (q != -1) {
    const int r = FindTextReverse(s, ".", q, false);
    if (r != -1) {
      return TextRight(s, length - r);
    }
  }
  return s;
}

}  // namespace

Text UrlHost(std::string_view address, std::optional<bool> mainDomain, std::optional<bool> keepPort,
             std::optional<int> levels) {
  const bool domainOnly = mainDomain.value_or(false);
  Text s = levels.has_value() ? LevelHost(address, domainOnly, *levels)
                              : StandardHost(address, domainOnly);
  return DropPort(std::move(s), keepPort.value_or(false));
}

namespace {

// PortOf: the port of address, whose host with its port is hostWithPort.
std::int32_t PortOf(std::string_view address, std::string_view hostWithPort) {
  const int m = FindTextReverse(hostWithPort, ":", std::nullopt, false);
  if (m != -1) {
    return TextToInt(TextRight(hostWithPort, TextLength(hostWithPort) - m));
  }
  // Only the five letters count, so a bare host named "httpsrv..." gets 443.
  return Equal(TextLeft(ToLowerCase(address), 5), "https") ? 443 : 80;
}

// PathOf: the path of address, whose host is host.
Text PathOf(std::string_view address, std::string_view host) {
  const int a = FindText(address, host, 1, true);
  // a = -1 makes the search start at the first byte.
  const int b = FindText(address, "/", a, true);
  if (b <= 0) {
    return "/";
  }
  return TextRight(address, TextLength(address) - b + 1);
}

}  // namespace

std::int32_t UrlPort(std::string_view address) {
  return PortOf(address, UrlHost(address, std::nullopt, true, std::nullopt));
}

Text UrlPath(std::string_view address) { return PathOf(address, UrlHost(address)); }

UrlParts UrlPartsOf(std::string_view address) {
  UrlParts parts;
  const Text hostWithPort = StandardHost(address, false);
  parts.host = DropPort(hostWithPort, false);
  parts.port = PortOf(address, hostWithPort);
  parts.path = PathOf(address, parts.host);
  return parts;
}

}  // namespace vellumara

namespace vellumara {
namespace {

// The five parts of an address, as the generic syntax splits them; a part
// that is absent differs from one that is empty.
struct UriParts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// SplitUri: the parts of s, as ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))? splits it.
UriParts SplitUri(std::string_view s) {
  UriParts parts;
  const std::size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  const std::size_t question = s.find('?');
  if (question != std::string_view::npos) {
    parts.query = s.substr(question + 1);
    s = s.substr(0, question);
  }
  const std::size_t colon = s.find_first_of(":/");
  if (colon != std::string_view::npos && colon > 0 && s[colon] == ':') {
    parts.scheme = s.substr(0, colon);
    s = s.substr(colon + 1);
  }
  if (s.starts_with("//")) {
    const std::size_t slash = s.find('/', 2);
    parts.authority = s.substr(2, slash == std::string_view::npos ? s.npos : slash - 2);
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  parts.path = s;
  return parts;
}

// RemoveDotSegments: path with its "." and ".." segments taken out.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  const auto dropLastSegment = [&out] {
    const std::size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // the first segment, with its "/" when it has one
      const std::size_t next = in.find('/', 1);
      const std::size_t n = next == std::string_view::npos ? in.size() : next;
      out.append(in.substr(0, n));
      in.remove_prefix(n);
    }
  }
  return out;
}

// MergePaths: a relative path put after the base's last "/".
std::string MergePaths(const UriParts& base, std::string_view path) {
  if (base.authority && base.path.empty()) return ConcatText("/", path);
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return ConcatText(base.path.substr(0, slash + 1), path);
}

// Recompose: the address the parts make.
Text Recompose(const UriParts& parts, std::string_view path) {
  Text out;
  if (parts.scheme) out += ConcatText(*parts.scheme, ":");
  if (parts.authority) out += ConcatText("//", *parts.authority);
  out += path;
  if (parts.query) out += ConcatText("?", *parts.query);
  if (parts.fragment) out += ConcatText("#", *parts.fragment);
  return out;
}

}  // namespace

Text ResolveReference(std::string_view base, std::string_view reference) {
  const UriParts b = SplitUri(base);
  const UriParts r = SplitUri(reference);
  UriParts t;
  std::string path;
  if (r.scheme) {
    t = r;
    path = RemoveDotSegments(r.path);
  } else {
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      path = RemoveDotSegments(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        path = RemoveDotSegments(r.path.starts_with('/') ? std::string(r.path)
                                                         : MergePaths(b, r.path));
        t.query = r.query;
      }
    }
  }
  t.fragment = r.fragment;
  return Recompose(t, path);
}

}  // namespace vellumara
