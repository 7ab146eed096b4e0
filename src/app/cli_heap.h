// The allocator set-up of the command-line program, made once before anything else runs.
#pragma once

namespace quilldeck {

// A conversion touches a few megabytes of fresh heap (the subtitle's text, its shaped rows, the output
// buffers). On virtual machines every first touch of a 4 KB page costs a trip through the hypervisor of
// 10 to 15 microseconds, which adds up to a good share of a whole run. This keeps all allocations in one
// heap that grows in large steps and asks the kernel to back it with 2 MB pages where it can, so that
// the same memory comes in a handful of faults. Harmless where transparent huge pages are off.
void PrepareHeapForBulkWork();

}  // namespace quilldeck
