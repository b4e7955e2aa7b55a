// Site files for tests: the example that ships with the program, with some
// of its keys given other values, written where the program looks.
//
//   std::string file = test::ExampleSiteFile({{"base", site.Base()}});
//   test::WriteSiteFile(dir.Root(), file);   // <dir>/vellumara-site.ini
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vellumara::test {

// ExampleSiteFile: the example site file of this build, each "key = value"
// line of the given keys holding the given value instead (a key that is in
// several sections changes in each).
inline std::string ExampleSiteFile(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::ifstream in(VELLUMARA_EXAMPLE_SITE_FILE, std::ios::binary);
  if (!in) ADD_FAILURE() << "no example site file at " << VELLUMARA_EXAMPLE_SITE_FILE;
  std::string file;
  for (std::string line; std::getline(in, line);) {
    for (const auto& [key, value] : keys) {
      if (line.starts_with(key + " = ") || line == key + " =") line = key + " = " + value;
    }
    file += line + "\n";
  }
  return file;
}

// FixtureSiteFile: the example pointed at the fixture site at base (its
// search service at /cse/search), more keys changed as given.
inline std::string FixtureSiteFile(const std::string& base,
                                   std::vector<std::pair<std::string, std::string>> keys = {}) {
  keys.emplace_back("name", "测试站");
  keys.emplace_back("base", base);
  keys.emplace_back("search", base + "/cse/search?q={name}&s=8108208238784316788&nsid=&entry=1");
  return ExampleSiteFile(keys);
}

// WriteSiteFile: file as vellumara-site.ini in directory (made when missing);
// the file's path.
inline std::filesystem::path WriteSiteFile(const std::filesystem::path& directory,
                                           std::string_view file) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path path = directory / "vellumara-site.ini";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
}

}  // namespace vellumara::test
