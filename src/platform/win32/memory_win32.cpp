#include <malloc.h>

#include "text/memory.h"

namespace vellumara {

// The C runtime's heap releases its free regions to the system.
void GiveBackFreedMemory() { _heapmin(); }

}  // namespace vellumara
