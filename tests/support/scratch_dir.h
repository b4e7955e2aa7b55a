// A fresh directory for one test, with an output folder "out" inside it;
// removed with everything in it at the end.
//
//   ScratchDir dir;
//   settings.outputDirectory = test::Utf8Of(dir.Out());
//   EXPECT_EQ(dir.Written(), (std::vector<std::string>{"book.txt"}));
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/host.h"

namespace vellumara::test {

class ScratchDir {
 public:
  ScratchDir() {
    // A name no other test or process can have picked: the clock, a counter
    // and an address of this process.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() /
          ("vellumara-test-" + std::to_string(stamp) + "-" +
           std::to_string(reinterpret_cast<std::uintptr_t>(&counter) % 100000) + "-" +
           std::to_string(counter++));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) root_ = candidate;
    }
    if (root_.empty()) ADD_FAILURE() << "no temporary directory";
    std::error_code ignored;
    std::filesystem::create_directories(Out(), ignored);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
  [[nodiscard]] std::filesystem::path Out() const { return root_ / "out"; }
  // Written: the names of the files in Out() in UTF-8, sorted, and
  // "outside: <path>" for anything that appeared next to it.
  [[nodiscard]] std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.path() != Out()) names.push_back("outside: " + Utf8Of(entry.path()));
    }
    for (const auto& entry : std::filesystem::directory_iterator(Out())) {
      names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace vellumara::test
