#include <malloc.h>

#include "text/memory.h"

namespace vellumara {

// glibc keeps freed memory in each thread's arena; trimming every arena also
// hands back the free pages between live blocks, not only the top.
void GiveBackFreedMemory() { malloc_trim(0); }

}  // namespace vellumara
