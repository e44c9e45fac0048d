#pragma once

// Which vector instructions the processor runs, for the loops that have a
// faster form where it does (the resampler, TIFF sample packing, the colour
// tables); asked once. None on other architectures.
namespace ProcessorFeatures {

struct Features {
    bool avx = false;
    bool avx2 = false;
    bool ssse3 = false;
    bool avx512bw = false; // with AVX-512 F, which it implies
};

inline const Features& features()
{
    static const Features asked = [] {
        Features f;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        __builtin_cpu_init(); // a static may be made before the runtime has asked the processor
        f.avx = __builtin_cpu_supports("avx") != 0;
        f.avx2 = __builtin_cpu_supports("avx2") != 0;
        f.ssse3 = __builtin_cpu_supports("ssse3") != 0;
        f.avx512bw = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
#endif
        return f;
    }();
    return asked;
}

inline bool avx()
{
    return features().avx;
}

inline bool avx2()
{
    return features().avx2;
}

inline bool ssse3()
{
    return features().ssse3;
}

inline bool avx512bw()
{
    return features().avx512bw;
}

} // namespace ProcessorFeatures
