// UTF-8 <-> code page 936 through the Windows kernel (MultiByteToWideChar and
// WideCharToMultiByte, by way of UTF-16). The input is first cut into runs of
// well-formed characters by the rules every platform shares; each run goes to
// the system in one call, and only a run the system refuses in part is taken
// apart character by character, so that each character it lacks becomes one
// '?'.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "text/codepage.h"
#include "text/codepage_steps.h"

namespace vellumara {

namespace {

constexpr UINT kGbk = 936;
// Runs stay well inside the int the system counts in; a rare refused run is
// taken apart at no more than this cost.
constexpr std::size_t kRunBytes = 4096;

// Appends the UTF-16 of the bytes (in codePage) to wide; false when the system
// refuses them (an undefined character) or fails.
bool AppendWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  const int length = static_cast<int>(bytes.size());
  const int units =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (units <= 0) return false;
  const std::size_t at = wide.size();
  wide.resize(at + static_cast<std::size_t>(units));
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data() + at,
                          units) != units) {
    wide.resize(at);
    return false;
  }
  return true;
}

// Appends the UTF-16 text in codePage to out; false when the system fails or,
// for code page 936, when a character had no equivalent (nothing appended
// then). No best-fit look-alikes: a character the code page lacks stays
// missing.
bool AppendNarrow(UINT codePage, std::wstring_view wide, std::string& out) {
  if (wide.empty()) return true;
  const bool toUtf8 = codePage == CP_UTF8;
  // UTF-8 takes neither flags nor a default character.
  const DWORD flags = toUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  BOOL* const used = toUtf8 ? nullptr : &usedDefault;
  const int bytes =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, used);
  if (bytes <= 0 || usedDefault) return false;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(bytes));
  if (WideCharToMultiByte(codePage, flags, wide.data(), length, out.data() + at, bytes, nullptr,
                          used) != bytes ||
      usedDefault) {
    out.resize(at);
    return false;
  }
  return true;
}

// Converts one well-formed character (or run) from one code page to the other
// through UTF-16; false, with nothing appended, when either step refuses it.
bool AppendConverted(UINT from, UINT to, std::string_view in, std::wstring& wide,
                     std::string& out) {
  wide.clear();
  return AppendWide(from, in, wide) && AppendNarrow(to, wide, out);
}

using CharLength = std::size_t (*)(const unsigned char* p, std::size_t left);
using SkipLength = std::size_t (*)(const unsigned char* p, std::size_t left);

// Converts in from one code page to the other. charLength says where a
// well-formed character ends (0: none begins here), skipLength how many bytes
// one '?' stands for where none begins.
std::string Convert(UINT from, UINT to, std::string_view in, CharLength charLength,
                    SkipLength skipLength) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  std::wstring wide;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    std::size_t run = 0;
    while (run < left && run < kRunBytes) {
      const std::size_t n = charLength(p + run, left - run);
      if (n == 0) break;
      run += n;
    }
    if (run == 0) {
      out += '?';
      const std::size_t n = std::min(skipLength(p, left), left);
      p += n;
      left -= n;
      continue;
    }
    const std::string_view whole(reinterpret_cast<const char*>(p), run);
    if (!AppendConverted(from, to, whole, wide, out)) {
      // One character at a time: each one the system refuses becomes '?'.
      for (std::size_t i = 0; i < run;) {
        const std::size_t n = charLength(p + i, run - i);
        if (!AppendConverted(from, to, whole.substr(i, n), wide, out)) out += '?';
        i += n;
      }
    }
    p += run;
    left -= run;
  }
  return out;
}

}  // namespace

Text Utf8ToGbk(std::string_view data) {
  if (data.empty()) return {};
  // The result is read as a Text, which ends at the first NUL byte.
  const auto* nul = static_cast<const char*>(std::memchr(data.data(), '\0', data.size()));
  if (nul) data = data.substr(0, static_cast<std::size_t>(nul - data.data()));
  return Convert(CP_UTF8, kGbk, data, internal::Utf8CharLength, internal::Utf8SkipLength);
}

Text Utf8ToGbk(const Bytes& data) {
  return Utf8ToGbk(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string GbkToUtf8(std::string_view text) {
  return Convert(kGbk, CP_UTF8, text, internal::GbkCharLength, internal::GbkSkipLength);
}

}  // namespace vellumara
