// Whole-file writes in the shapes callers have their data in; the platform's
// file (src/platform) does the writing.
#include "text/files.h"

#include <vector>

namespace vellumara {

namespace {

// Turns a list of views into a PieceSource: the lambda holds `next` by reference, so each call
// hands out the following part and returns false after the last; `parts` must outlive the write.
WriteFailure WriteParts(std::string_view path, const std::vector<std::string_view>& parts) {
  std::size_t next = 0;
  return internal::WriteFilePieces(path, [&](std::string_view& piece) {
    if (next == parts.size()) return false;
    piece = parts[next++];
    return true;
  });
}

}  // namespace

bool WriteWholeFile(std::string_view path, std::initializer_list<const Bytes*> data) {
  std::vector<std::string_view> parts;
  // A null pointer is dropped here; an empty buffer still becomes a piece, which WriteFilePieces
  // writes as nothing.
  for (const Bytes* part : data) {
    if (part != nullptr)
      parts.emplace_back(reinterpret_cast<const char*>(part->data()), part->size());
  }
  return WriteParts(path, parts) == WriteFailure::kNone;
}

bool WriteWholeFile(std::string_view path, const Bytes& data) {
  return WriteWholeFile(path, {&data});
}

bool WriteWholeFile(std::string_view path, std::string_view text) {
  return TryWriteWholeFile(path, text) == WriteFailure::kNone;
}

WriteFailure TryWriteWholeFile(std::string_view path, std::string_view text) {
  // `{text}` builds a one-element vector that lives until WriteParts returns, as the pieces must.
  return WriteParts(path, {text});
}

WriteFailure TryWriteFileFrom(std::string_view path, const PieceSource& source) {
  return internal::WriteFilePieces(path, source);
}

}  // namespace vellumara
