// Memory the program has let go of, handed back to the system. Each platform
// has its own file behind this header.
//
//   pieces.clear();
//   GiveBackFreedMemory();  // before the next tens of megabytes are taken
#pragma once

namespace vellumara {

// GiveBackFreedMemory: returns to the system the memory freed so far that the
// C library keeps for later allocations. Freed memory scattered between live
// blocks is otherwise kept for as long as they live, and a long book's tens of
// megabytes would count twice in the program's memory while the next ones as
// large come in. Costs a walk over the library's free lists: call it after
// letting go of a lot, not often.
void GiveBackFreedMemory();

}  // namespace vellumara
