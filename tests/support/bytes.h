// Byte helpers every test uses: code page 936 literals written in UTF-8, a
// whole file's bytes, and a comparison of long byte strings that names the
// first difference instead of printing megabytes.
//
//   EXPECT_EQ(window.Status(), Gbk("搜索完成!"));
//   EXPECT_TRUE(SameBytes(ReadWholeFile(path), expected));
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "text/codepage.h"
#include "text/text.h"

namespace vellumara::test {

// Gbk: the code page 936 bytes of a UTF-8 literal.
inline Text Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// ReadWholeFile: the file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// SameBytes: succeeds when actual equals expected; a failure names the first
// byte that differs and shows the bytes around it.
inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto around = [at](std::string_view s) {
    std::string_view part = s.substr(std::min(s.size(), at < 20 ? 0 : at - 20), 60);
    std::string shown;
    for (unsigned char c : part) {
      if (c >= 0x20 && c < 0x7F) {
        shown += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
      }
    }
    return shown;
  };
  return ::testing::AssertionFailure()
         << "differs at byte " << at << " of " << actual.size() << " (expected " << expected.size()
         << ")\n  actual:   ..." << around(actual) << "\n  expected: ..." << around(expected);
}

}  // namespace vellumara::test
