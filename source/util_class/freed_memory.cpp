#include "util_class/freed_memory.h"

#include <malloc.h>

namespace {

constexpr int kMmapThreshold = 1 << 20;  // blocks this big are mapped on their own
constexpr int kTrimThreshold = 4 << 20;  // free memory an arena keeps at its end
// Arenas the threads share. By default each of up to 8 per core gets its
// own as threads come and go (the connect attempts' threads among them),
// each keeping its free memory; a few shared ones keep little.
constexpr int kArenas = 4;

}  // namespace

void keepFreedMemoryShort() {
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_ARENA_MAX, kArenas);
}

void returnFreedMemory() { malloc_trim(0); }
