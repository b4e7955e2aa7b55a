// Room for the pieces a book is collected in, kept from one export to the
// next. A long book's pieces come to tens of megabytes, and each page of
// memory the program touches for the first time costs a fault; the next book
// is collected into the room the last one left instead. The room is no more
// than the last book's pieces held (the buffer used to hold the book itself
// until the next export), and it goes as soon as an export has read a book
// file's bytes back, before their text is made: an update's largest moment,
// the file as bytes and as text, is no larger for it.
//
//   Text piece = PieceWithRoom(1 << 16);
//   ...
//   KeepPieceRoom(std::move(pieces));
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.h"

namespace vellumara {

// PieceWithRoom: an empty text with room for at least size bytes: kept room
// when some is large enough, else new.
[[nodiscard]] Text PieceWithRoom(std::size_t size);

// KeepPieceRoom: the pieces' room, their text dropped, for later pieces; what
// was kept before goes. Safe from any thread.
void KeepPieceRoom(std::vector<Text> pieces);

// ForgetPieceRoom: gives the kept room back, to the system too.
void ForgetPieceRoom();

}  // namespace vellumara
