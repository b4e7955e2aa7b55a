// Text appended a piece at a time and handed out whole: the hidden book
// buffer's bytes, as both windows keep them. The pieces are joined only into
// the copy handed out, so an append costs the size of what is appended and a
// long book is never copied again each time it outgrows its room.
//
//   AppendedText book;
//   book.Append(ConcatText(name, "\r\n\r\n"));
//   const Text whole = book.Whole();
//   for (const Text& piece : book.Take()) Write(piece);
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.h"

namespace vellumara {

class AppendedText {
 public:
  // Append: text after the last byte.
  void Append(Text text);
  // Whole: everything appended, in one piece; the pieces stay.
  [[nodiscard]] Text Whole() const;
  // Empty: whether nothing was appended since the last Clear.
  [[nodiscard]] bool Empty() const { return size_ == 0; }
  // Clear: empties the text and gives its memory back.
  void Clear();
  // Take: the pieces as appended, in order (joined, they are Whole); the
  // text is left empty. Hands a long text on without copying it.
  [[nodiscard]] std::vector<Text> Take();

 private:
  std::vector<Text> pieces_;
  std::size_t size_ = 0;
};

}  // namespace vellumara
