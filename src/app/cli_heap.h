// The allocator set-up of the command-line program, made once before anything else runs.
#pragma once

#include <cstdlib>
#include <memory>

namespace quilldeck {

// A conversion touches a few megabytes of fresh heap (the subtitle's text, its shaped rows, the output
// buffers). On virtual machines every first touch of a 4 KB page costs a trip through the hypervisor of
// 10 to 15 microseconds, which adds up to a good share of a whole run. This keeps all allocations in one
// heap that grows in large steps and asks the kernel to back it with 2 MB pages where it can, so that
// the same memory comes in a handful of faults. Harmless where transparent huge pages are off.
void PrepareHeapForBulkWork();

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
using HeapFiller = std::unique_ptr<void, FreeDeleter>;

// The same for the heap of the calling worker thread: glibc gives further threads heaps of their own.
// The block returned keeps the thread's work on 2 MB pages; hold it while the thread works. Null for
// the main thread, whose heap PrepareHeapForBulkWork set up.
[[nodiscard]] HeapFiller PrepareThreadHeapForBulkWork();

}  // namespace quilldeck
