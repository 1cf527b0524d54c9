/*
 * Decides at run time which frame loop this CPU can use: fastestPath asks isSupported from the
 * widest path down and falls back to Plain. A build without the x86 kernels leaves their cases
 * out, so isSupported answers false for them.
 */
#include "dsp/BlockPath.h"

#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

bool isSupported(BlockPath path)
{
    switch (path) {
    case BlockPath::Plain:
        return true;
#if defined(OMBREL_X86_KERNELS)
    case BlockPath::Sse2:
        return true;
    case BlockPath::Avx2:
        __builtin_cpu_init();  // this may run before the runtime's own initialisers
        return __builtin_cpu_supports("avx2");
    case BlockPath::Avx512:
        __builtin_cpu_init();
        // AVX2 is needed as well, because blocks shorter than kLongBlock run the AVX2 loops.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

BlockPath fastestPath()
{
    if (isSupported(BlockPath::Avx512))
        return BlockPath::Avx512;
    if (isSupported(BlockPath::Avx2))
        return BlockPath::Avx2;
    if (isSupported(BlockPath::Sse2))
        return BlockPath::Sse2;
    return BlockPath::Plain;
}

const char* nameOf(BlockPath path)
{
    switch (path) {
    case BlockPath::Plain:
        return "Plain";
    case BlockPath::Sse2:
        return "Sse2";
    case BlockPath::Avx2:
        return "Avx2";
    case BlockPath::Avx512:
        return "Avx512";
    }
    return "?";
}

}  // namespace ombrel::dsp
