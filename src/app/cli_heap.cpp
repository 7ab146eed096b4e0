#include "cli_heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quilldeck {

#if defined(__GLIBC__)
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Blocks below glibc's largest threshold come from the heap rather than from mappings of their own, which
// could not share huge pages.
constexpr int kMmapThreshold = 32 * kMiB;
// The heap grows this far beyond each request, and keeps what it has until it holds this much free.
constexpr int kTopPad = 16 * kMiB;
constexpr int kTrimThreshold = 256 * kMiB;
// The first growth, made at once so that one advice covers it all. It is address space, not memory:
// pages are only backed when touched.
constexpr std::size_t kFirstGrowth = 24 * kMiB;
constexpr std::uintptr_t kHugePage = 2 * kMiB;
// A block's header before the address malloc returns, and the step of block sizes.
constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
constexpr std::uintptr_t kChunkAlign = 2 * sizeof(std::size_t);
// Large enough that no freed block of the start-up is reused for it: it comes from the heap's top.
constexpr std::size_t kProbeSize = 256 * 1024;
// The reservation of a thread's heap: twice glibc's largest mmap threshold, and aligned to its size.
constexpr std::uintptr_t kThreadHeapReservation = 64 * kMiB;

// Where the main heap starts, once PrepareHeapForBulkWork has advised it.
std::uintptr_t main_heap_start = 0;

// Only whole 2 MB pages inside a heap get backed by them, and a heap rarely has its next free byte on
// one: new blocks would be cut from the 4 KB pages up to the next boundary. The block this returns is
// never touched (so never backed) and takes that stretch, so that the work starts on the boundary.
// Where the calling thread's next block comes from is found with a probe; if the guess is off, only a
// page or two go without the advice. Null when no block is needed.
void* FillToHugePageBoundary() {
  void* probe = std::malloc(kProbeSize);
  if (probe == nullptr) return nullptr;
  const auto next = reinterpret_cast<std::uintptr_t>(probe) - kChunkHeader;
  std::free(probe);
  const std::uintptr_t boundary = (next + kChunkHeader + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary - next <= kChunkHeader + kChunkAlign) return nullptr;
  return std::malloc((boundary - next - kChunkHeader) & ~(kChunkAlign - 1));
}

}  // namespace

void PrepareHeapForBulkWork() {
  // Only the main heap gets the advice here. Further worker threads keep heaps of their own, since
  // sharing one costs them more in waiting than the faults it saves; PrepareThreadHeapForBulkWork
  // advises those.
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TOP_PAD, kTopPad);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  {
    // volatile: a malloc whose block is only freed could be left out by the compiler.
    void* volatile growth = std::malloc(kFirstGrowth);
    std::free(growth);
  }
  const struct mallinfo2 info = mallinfo2();
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (info.arena == 0 || end == static_cast<std::uintptr_t>(-1) || info.arena > end) return;
  const std::uintptr_t start = (end - info.arena + page - 1) & ~(page - 1);
  if (start >= end || madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return;
  main_heap_start = start;

  // Kept for the life of the process; volatile, or the compiler could leave the malloc out.
  static void* volatile filler = nullptr;
  filler = FillToHugePageBoundary();
}

HeapFiller PrepareThreadHeapForBulkWork() {
  // A block from this thread's heap tells where the heap lies: its reservation starts on the multiple of
  // its size below. A thread that shares the main heap (glibc makes at most eight heaps per core) has
  // its advice already.
  void* probe = std::malloc(kProbeSize);
  if (probe == nullptr) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const auto main_heap_end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (main_heap_start == 0 || (address >= main_heap_start && address < main_heap_end)) return nullptr;
  const std::uintptr_t reservation = address & ~(kThreadHeapReservation - 1);
  if (madvise(reinterpret_cast<void*>(reservation), kThreadHeapReservation, MADV_HUGEPAGE) != 0) {
    return nullptr;
  }
  return HeapFiller(FillToHugePageBoundary());
}

#else

void PrepareHeapForBulkWork() {}
HeapFiller PrepareThreadHeapForBulkWork() {
  return nullptr;
}

#endif

}  // namespace quilldeck
