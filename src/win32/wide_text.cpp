#include "win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "window/main_form.h"

namespace vellumara {

namespace {

constexpr UINT kCodePage936 = 936;

// The largest piece a conversion call takes at once.
constexpr std::size_t kMaxPiece = INT_MAX / 4;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring GbkToWide(std::string_view text) {
  if (text.size() > kMaxPiece) text = text.substr(0, kMaxPiece);
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(kCodePage936, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return std::wstring(text.size(), L'?');
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(kCodePage936, 0, text.data(), size, wide.data(), units) != units) {
    return std::wstring(text.size(), L'?');
  }
  return wide;
}

Text WideToGbk(std::wstring_view text) {
  text = text.substr(0, std::min(text.find(L'\0'), kMaxPiece));
  // A pair of surrogates is one character code page 936 lacks: one '?', not
  // one per half.
  std::wstring plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      plain += L'?';
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      plain += L'?';
    } else {
      plain += c;
    }
  }
  if (plain.empty()) return {};
  const int size = static_cast<int>(plain.size());
  const int bytes = WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, plain.data(), size,
                                        nullptr, 0, "?", nullptr);
  if (bytes <= 0) return Text(plain.size(), '?');
  Text gbk(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, plain.data(), size, gbk.data(), bytes,
                          "?", nullptr) != bytes) {
    return Text(plain.size(), '?');
  }
  return gbk;
}

std::wstring DisplayText(std::string_view text) {
  const ShownLine line = ShownLineOf(text);
  std::wstring shown = GbkToWide(line.text);
  for (wchar_t& c : shown) {
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  if (line.cut) shown += L'\x2026';
  return shown;
}

}  // namespace vellumara
