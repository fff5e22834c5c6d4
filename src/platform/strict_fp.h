// Floating point is part of the reproducibility contract: expressions are never
// contracted into fused multiply-adds, whatever the target. The CMake build passes
// -ffp-contract=off; the R build force-includes this header in every translation
// unit (src/Makevars), which has the same effect.
#ifndef VELMORA_PLATFORM_STRICT_FP_H
#define VELMORA_PLATFORM_STRICT_FP_H

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#endif
