#pragma once

// Whether the processor runs AVX2, which the colour tables use to read
// eight grid nodes at once; asked once.
namespace Avx2 {

inline bool available()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}

} // namespace Avx2
