// The few compiler-specific things the code uses, in one place: GCC and clang spell them alike;
// another compiler gets the plain fallbacks here and nowhere else.
#pragma once
#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define ORV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define ORV_ALWAYS_INLINE inline
#endif

// Index of the lowest set bit; x must not be 0.
inline int lowest_bit(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(x);
#else
    int n = 0;
    while (!(x & 1)) {
        x >>= 1;
        n++;
    }
    return n;
#endif
}

inline int bit_count(uint32_t x) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_popcount(x);
#else
    int n = 0;
    for (; x; x &= x - 1) {
        n++;
    }
    return n;
#endif
}
