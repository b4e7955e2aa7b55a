/*
 * Builds the text side of an HTTP exchange and reads values back out of the response text, leaving
 * the transfer itself to the caller. The request side fills in the header block's missing default
 * lines, picks the user agent, cuts the block into the lines that go on the wire, and checks and
 * assembles the URL from the address's parts. The response side gets cookie text, Set-Cookie
 * values and Retry-After from the raw header lines. It also chooses a proxy for the address's
 * scheme. HeaderValues is the shared line reader behind SetCookieValues and RetryAfterSeconds.
 */
#include "http/request_text.h"

#include <cstdio>

#include "http/url.h"
#include "text/markers.h"

namespace vellumara::internal {

namespace {

// A line break inside the agent would let it write a header of its own.
Text CutAtLineBreak(Text text) {
  // Either byte ends the agent, so "Agent\r\nX: y" comes back as "Agent".
  const std::size_t end = text.find_first_of("\r\n");
  if (end != Text::npos) text.resize(end);
  return text;
}

// HeaderValues: the value of every line of headers called name (given in
// small letters, matched in any case), blanks around it cut; in order.
std::vector<std::string> HeaderValues(const Text& headers, std::string_view name) {
  std::vector<std::string> values;
  const TextList lines = SplitText(headers, "\r\n");
  for (int i = 1; i <= TextListCount(lines); ++i) {
    const Text& line = TextListItem(lines, i);
    // The size test keeps line[name.size()] in range, and the colon must follow the name at once,
    // so "Set-Cookie2:" and "Set-Cookie :" are skipped.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        ToLowerCase(TextLeft(line, static_cast<int>(name.size()))) != name) {
      continue;
    }
    const std::size_t first = line.find_first_not_of(" \t", name.size() + 1);
    // A matching line with nothing after its colon still yields one empty value, so the values
    // keep step with the lines.
    if (first == Text::npos) {
      values.emplace_back();
    } else {
      // Cuts blanks on both sides: "retry-after:  120 " gives "120".
      values.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
    }
  }
  return values;
}

bool IsHostByte(unsigned char c) {
  // There are no capital letters in this set, so RequestUrl only takes a host written in small
  // letters.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

}  // namespace

Text RequestUserAgent(const Text& requestHeaders) {
  if (FindText(requestHeaders, "User-Agent:", std::nullopt, true) == -1) return kDefaultUserAgent;
  Text agent = TrimSpaces(TextBetween(requestHeaders + "\r\n", "User-Agent:", "\r\n"));
  // a small-letter "user-agent:" is missed by the exact search above
  if (agent.empty()) agent = HeaderValue(requestHeaders);
  return CutAtLineBreak(std::move(agent));
}

Text RequestHeaderBlock(const Text& address, const Text& requestHeaders, const Text& cookies) {
  Text block = requestHeaders;
  // Starting an empty block with Accept means the block never opens with CR LF.
  if (block.empty()) {
    block = "Accept: */*";
  } else if (FindText(block, "Accept:") == -1) {
    block += "\r\nAccept: */*";
  }
  if (FindText(block, "Referer:") == -1) block += "\r\nReferer: " + address;
  if (FindText(block, "Accept-Language:") == -1) block += "\r\nAccept-Language: zh-cn";
  if (FindText(block, "Content-Type:") == -1) {
    block += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  // added even when the caller's lines already hold a cookie line
  if (!cookies.empty()) {
    // Cookie text that already holds "Cookie:" is appended as it stands; "a=1" alone becomes
    // "\r\nCookie: a=1".
    if (FindText(cookies, "Cookie:") != -1) {
      block += "\r\n" + cookies;
    } else {
      block += "\r\nCookie: " + cookies;
    }
  }
  return block;
}

std::vector<std::string> WireHeaderLines(const Text& block) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  // The <= runs one more round for the piece after the last break. Once begin passes the end of
  // the block, the loop stops.
  while (begin <= block.size()) {
    std::size_t end = block.find_first_of("\r\n", begin);
    if (end == Text::npos) end = block.size();
    std::string line = block.substr(begin, end - begin);
    begin = end + 1;
    // A CR LF pair leaves an empty piece between its two bytes, which is dropped here.
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos &&
        line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
      // curl drops "Name:" with nothing after it, but sends "Name;" as "Name:"
      line.resize(colon);
      line += ';';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> RequestUrl(const Text& address) {
  return RequestUrl(address, UrlPartsOf(address));
}

std::optional<std::string> RequestUrl(const Text& address, const UrlParts& parts) {
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // The whole address is checked, not just the path, because the host and path are sent out of
    // it.
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  const Text& host = parts.host;
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    if (!IsHostByte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int port = parts.port;
  if (port < 1 || port > 65535) return std::nullopt;

  // The scheme is taken from the address text itself, not from parts.
  const bool secure = ToLowerCase(TextLeft(address, 8)) == "https://";
  std::string url = secure ? "https://" : "http://";
  url += host;
  url += ':';
  url += std::to_string(port);
  for (const char c : parts.path) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0xE4 becomes "%E4" and a space becomes "%20". The four-byte buffer holds "%XX" and its
    // NUL.
    if (byte == ' ' || byte >= 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    } else {
      url += c;
    }
  }
  return url;
}

Text RespellSetCookie(const Text& responseHeaders) {
  return ReplaceSubtext(responseHeaders, "Set-Cookie", "Set-Cookie", std::nullopt, std::nullopt,
                        false);
}

Text ResponseCookies(const Text& responseHeaders) {
  const TextList lines = SplitText(responseHeaders, "\r\n");
  Text cookies;
  for (int i = 1; i <= TextListCount(lines); ++i) {
    const Text& line = TextListItem(lines, i);
    if (FindText(line, "Set-Cookie") == -1) continue;
    Text value;
    if (FindText(line, ";") == -1) {
      value = TrimSpaces(
          ReplaceSubtext(line, "Set-Cookie:", std::nullopt, std::nullopt, std::nullopt, false));
    } else {
      value = TrimSpaces(TextBetween(line, "Set-Cookie:", ";"));
    }
    cookies += value;
    cookies += "; ";
  }
  // Removes the "; " left after the last value.
  return TextLeft(cookies, TextLength(cookies) - 2);
}

std::vector<Text> SetCookieValues(const Text& responseHeaders) {
  return HeaderValues(responseHeaders, "set-cookie");
}

int RetryAfterSeconds(const Text& responseHeaders) {
  // nearly every reply has none: one search instead of taking every line apart
  if (FindText(responseHeaders, "retry-after", std::nullopt, true) == -1) return -1;
  const std::vector<std::string> values = HeaderValues(responseHeaders, "retry-after");
  if (values.empty()) return -1;
  const std::string& value = values.front();
  // more digits than fit would be no sensible wait anyway
  if (value.empty() || value.size() > 9 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  // Nine digits are at most 999999999, which fits an int, so stoi cannot overflow here.
  return std::stoi(value);
}

std::string ProxyServer(const Text& proxy, bool secure) {
  const std::string wanted = secure ? "https" : "http";
  std::string bare;
  std::size_t begin = 0;
  // With "http=a:8080 https=b:8443" and secure false, the first entry matches and "a:8080" is
  // returned.
  while (begin < proxy.size()) {
    std::size_t end = proxy.find_first_of(" \t;", begin);
    if (end == Text::npos) end = proxy.size();
    const std::string entry = proxy.substr(begin, end - begin);
    begin = end + 1;
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      // Only the first bare entry is remembered; it is used when no entry names the scheme.
      if (bare.empty()) bare = entry;
    } else if (ToLowerCase(entry.substr(0, equals)) == wanted) {
      return entry.substr(equals + 1);
    }
  }
  return bare;
}

}  // namespace vellumara::internal
