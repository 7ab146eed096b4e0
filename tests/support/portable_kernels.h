// Whole conversions on the portable kernels, to hold their bytes against the vector kernels' (on a
// processor without the vector table both are the portable one).
#pragma once

#include "render/simd/kernels.h"

namespace quilldeck::test {

// While it lives, simd::ActiveKernels() is the portable table when `portable` holds; after it, the best
// table again. Set before the work starts: an encoder keeps the table it was made with.
class PortableKernelsScope {
 public:
  explicit PortableKernelsScope(bool portable = true) { simd::KernelChoice::UsePortable(portable); }
  ~PortableKernelsScope() { simd::KernelChoice::UsePortable(false); }
  PortableKernelsScope(const PortableKernelsScope&) = delete;
  PortableKernelsScope& operator=(const PortableKernelsScope&) = delete;
};

}  // namespace quilldeck::test
