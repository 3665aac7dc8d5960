// The few compiler-specific things the code uses, in one place: GCC and clang spell them alike;
// another compiler gets the plain fallbacks here and nowhere else.
#pragma once
#include <cstdint>
#include <cstring>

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

// Eight bytes as one word, the first in the lowest byte: one load on a little-endian machine.
inline uint64_t load_little_endian_64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#elif !defined(__BYTE_ORDER__)
    w = 0;
    for (int i = 0; i < 8; i++) {
        w |= (uint64_t)p[i] << (8 * i);
    }
#endif
    return w;
}

// Index of the highest set bit; x must not be 0.
inline int highest_bit(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
    return 63 - __builtin_clzll(x);
#else
    int n = 63;
    while (!(x >> n)) {
        n--;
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
