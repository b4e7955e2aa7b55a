// Whole-file writes in the shapes callers have their data in; the platform's
// file (src/platform) does the writing.
#include "text/files.h"

#include <vector>

namespace vellumara {

bool WriteWholeFile(std::string_view path, std::initializer_list<const Bytes*> data) {
  std::vector<std::string_view> parts;
  for (const Bytes* part : data) {
    if (part != nullptr)
      parts.emplace_back(reinterpret_cast<const char*>(part->data()), part->size());
  }
  return internal::WriteFileParts(path, parts) == WriteFailure::kNone;
}

bool WriteWholeFile(std::string_view path, const Bytes& data) {
  return WriteWholeFile(path, {&data});
}

bool WriteWholeFile(std::string_view path, std::string_view text) {
  return TryWriteWholeFile(path, text) == WriteFailure::kNone;
}

WriteFailure TryWriteWholeFile(std::string_view path, std::string_view text) {
  return internal::WriteFileParts(path, {text});
}

}  // namespace vellumara
