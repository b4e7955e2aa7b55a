// The room a book's pieces leave for the next book's.
#include "scrape/piece_room.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vellumara {
namespace {

TEST(PieceRoom, TheNextBookIsCollectedInTheRoomTheLastOneLeft) {
  std::vector<Text> book;
  book.push_back(PieceWithRoom(5000));
  book.back().assign(3000, 'b');
  const char* const room = book.back().data();
  book.emplace_back(100, 'a');
  KeepPieceRoom(std::move(book));

  // the room comes back empty; one too small for what is asked is passed over
  const Text piece = PieceWithRoom(4000);
  EXPECT_TRUE(piece.empty());
  EXPECT_EQ(piece.data(), room);
  const Text fresh = PieceWithRoom(4000);
  EXPECT_TRUE(fresh.empty());
  EXPECT_GE(fresh.capacity(), 4000u);
}

}  // namespace
}  // namespace vellumara
