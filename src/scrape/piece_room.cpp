#include "scrape/piece_room.h"

#include <mutex>
#include <utility>

#include "text/memory.h"

namespace vellumara {
namespace {

struct Room {
  std::mutex mutex;
  std::vector<Text> pieces;  // empty, each with its room
};

Room& KeptRoom() {
  static Room room;
  return room;
}

}  // namespace

Text PieceWithRoom(std::size_t size) {
  Room& room = KeptRoom();
  {
    std::lock_guard lock(room.mutex);
    while (!room.pieces.empty()) {
      Text piece = std::move(room.pieces.back());
      room.pieces.pop_back();
      if (piece.capacity() >= size) return piece;
    }
  }
  Text piece;
  piece.reserve(size);
  return piece;
}

void KeepPieceRoom(std::vector<Text> pieces) {
  for (Text& piece : pieces) piece.clear();
  Room& room = KeptRoom();
  std::lock_guard lock(room.mutex);
  room.pieces.swap(pieces);
  // what was kept before goes with pieces, once the lock is let go
}

void ForgetPieceRoom() {
  KeepPieceRoom({});
  GiveBackFreedMemory();
}

}  // namespace vellumara
