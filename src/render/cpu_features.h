// Forwarding for callers written before the kernels moved to render/simd/kernels.h; new code calls
// simd::UsePortableKernels. To be removed once no caller is left.
#pragma once

#include "render/simd/kernels.h"

namespace quilldeck {

inline void PreferPortablePaths(bool portable) { simd::UsePortableKernels(portable); }

}  // namespace quilldeck
