/*
 * Keeps the pieces and their byte total, so Whole reserves that total once before joining the
 * pieces.
 */
#include "window/appended_text.h"

#include <utility>

namespace vellumara {

void AppendedText::Append(Text text) {
  if (text.empty()) return;
  size_ += text.size();
  pieces_.push_back(std::move(text));
}

Text AppendedText::Whole() const {
  Text whole;
  whole.reserve(size_);
  for (const Text& piece : pieces_) whole += piece;
  return whole;
}

std::vector<Text> AppendedText::Take() {
  size_ = 0;
  return std::exchange(pieces_, {});
}

void AppendedText::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() would keep.
  std::vector<Text>().swap(pieces_);
  size_ = 0;
}

}  // namespace vellumara
