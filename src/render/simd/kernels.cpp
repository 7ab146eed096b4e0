/*
 * Picks between the portable and AVX-512 tables by a processor test made once, on first use, and
 * keeps the choice in an atomic pointer that ActiveKernels reads and KernelChoice swaps. A
 * reference taken before a swap stays valid but keeps calling the old form.
 */
#include "render/simd/kernels.h"

#include <atomic>

#include "render/simd/kernel_declarations.h"

namespace quilldeck::simd {
namespace {

constexpr Kernels kPortable{
    "portable",
    portable::DilateSquare,
    portable::PaintRings,
    portable::CodeLayerRow,
    portable::CoverageIndexes,
    portable::RunStarts,
};

#if QUILLDECK_HAVE_AVX512_PATH
constexpr Kernels kAvx512{
    "avx512",
    avx512::DilateSquare,
    avx512::PaintRings,
    avx512::CodeLayerRow,
    avx512::CoverageIndexes,
    avx512::RunStarts,
};

bool ProcessorHasAvx512() {
  // libgcc's checks include the system's support: AVX-512 state enabled in XCR0.
  __builtin_cpu_init();
  // Must cover every feature in QUILLDECK_TARGET_AVX512: one compiled for but not tested here
  // could stop the program with an illegal instruction.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}
#endif

const Kernels* BestKernels() {
  static const Kernels* const best = VectorKernels() != nullptr ? VectorKernels() : &kPortable;
  return best;
}

std::atomic<const Kernels*>& Active() {
  static std::atomic<const Kernels*> active{BestKernels()};
  return active;
}

}  // namespace

const Kernels& ActiveKernels() {
  // Relaxed order is enough: the pointer leads only to constant tables and publishes no other
  // data.
  return *Active().load(std::memory_order_relaxed);
}

const Kernels& PortableKernels() {
  return kPortable;
}

const Kernels* VectorKernels() {
#if QUILLDECK_HAVE_AVX512_PATH
  static const bool available = ProcessorHasAvx512();
  return available ? &kAvx512 : nullptr;
#else
  return nullptr;
#endif
}

void KernelChoice::UsePortable(bool portable) {
  Active().store(portable ? &kPortable : BestKernels(), std::memory_order_relaxed);
}

}  // namespace quilldeck::simd
