#include "util_class/freed_memory.h"

#include <malloc.h>

namespace {

constexpr int kMmapThreshold = 1 << 20;  // blocks this big are mapped on their own
constexpr int kTrimThreshold = 4 << 20;  // free memory an arena keeps at its end

}  // namespace

void keepFreedMemoryShort() {
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void returnFreedMemory() { malloc_trim(0); }
