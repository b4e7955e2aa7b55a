// A fresh directory for each whole-file write test, so a stray temporary file
// shows up, and the helpers the tests of every platform share.
//
//   TEST_F(WriteWholeFileTest, X) { ASSERT_TRUE(WriteWholeFile(Path("a.txt"), ...)); }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "support/host.h"
#include "support/scratch_dir.h"
#include "text/files.h"

namespace vellumara::test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class WriteWholeFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // a test that took the write permission away gives it back, so the
    // directory can go
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }

  // Path: the UTF-8 path of name in the test's directory, as the program
  // passes paths.
  [[nodiscard]] std::string Path(std::string_view name) const {
    return Utf8Of(dir) + "/" + std::string(name);
  }
  // WriteFromInside: WriteWholeFile of a path relative to the test's
  // directory, with that directory current for the call.
  [[nodiscard]] bool WriteFromInside(std::string_view relativePath, const Bytes& data) const {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const bool ok = WriteWholeFile(relativePath, data);
    std::filesystem::current_path(before);
    return ok;
  }
  // Entries: the UTF-8 names in the test's directory.
  [[nodiscard]] std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.insert(Utf8Of(entry.path().filename()));
    }
    return names;
  }

  ScratchDir scratch_;
  const std::filesystem::path dir = scratch_.Out();
};

}  // namespace vellumara::test
