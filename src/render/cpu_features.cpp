/*
 * Chooses at run time between vector and portable code: processor support is detected once, and a
 * process-wide switch steers only requests that name neither path.
 */
#include "render/cpu_features.h"

#include <atomic>

namespace quilldeck {
namespace {

bool ProcessorHasAvx512Path() {
#if QUILLDECK_HAVE_AVX512_PATH
  // libgcc's checks include the system's support: AVX-512 state enabled in XCR0.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

std::atomic<bool> prefer_portable{false};

}  // namespace

bool SimdPathAvailable(SimdPath path) {
  // Initialised once, on the first call, even when threads race to it.
  static const bool vector = ProcessorHasAvx512Path();
  return path != SimdPath::kVector || vector;
}

bool UsesVectorPath(SimdPath path) {
  // Support outranks the request: even kVector yields false on a processor lacking one of the
  // features.
  if (path == SimdPath::kPortable || !SimdPathAvailable(SimdPath::kVector)) return false;
  return path == SimdPath::kVector || !prefer_portable.load(std::memory_order_relaxed);
}

void PreferPortablePaths(bool portable) {
  // Relaxed order is enough because the flag publishes no other data.
  prefer_portable.store(portable, std::memory_order_relaxed);
}

}  // namespace quilldeck
