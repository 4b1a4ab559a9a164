#include "engine/audio/AudioEvents.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

void RandomSource::Peek64(uint64_t ahead, int32_t words, int32_t limit, uint64_t* bits, int32_t* raw) const {
    const uint64_t n = count_ + ahead;
#if defined(__x86_64__)
    // The library is built for the base instruction set; the wide form runs where the machine has it.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && words > 0 && (n >> 32) == ((n + uint64_t(words) * 64 - 1) >> 32)) {
        const uint32_t key = (n >> 32) == (count_ >> 32) ? key_ : BlockKey(uint32_t(n >> 32));
        Peek64Wide(uint32_t(n) * kStep + key, words, limit, bits, raw);
        return;
    }
#endif
    // Elsewhere, and where the counter's high half steps within the draws.
    for (int32_t w = 0; w < words; ++w) {
        uint64_t word = 0;
        for (uint64_t i = 0; i < 64; ++i) {
            int32_t& r = raw[size_t(w) * 64 + i];
            r = int32_t(Peek(ahead + uint64_t(w) * 64 + i) >> 8);
            word |= uint64_t(r > limit) << i;
        }
        bits[w] = word;
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void RandomSource::Peek64Wide(uint32_t first, int32_t words, int32_t limit,
                                                              uint64_t* bits, int32_t* raw) {
    // Within a block each draw's input to the mix is the one before it plus the step.
    __m256i x = _mm256_add_epi32(
        _mm256_set1_epi32(int32_t(first)),
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(kStep))));
    const __m256i step8 = _mm256_set1_epi32(int32_t(8 * kStep));
    const __m256i m1 = _mm256_set1_epi32(int32_t(0x85EBCA6Bu));
    const __m256i m2 = _mm256_set1_epi32(int32_t(0xC2B2AE35u));
    // Raw values are below 2^24, so the signed comparison orders them.
    const __m256i bound = _mm256_set1_epi32(limit);
    for (int32_t w = 0; w < words; ++w, raw += 64) {
        uint64_t word = 0;
        for (int i = 0; i < 64; i += 8) {
            __m256i h = _mm256_xor_si256(x, _mm256_srli_epi32(x, 16));
            h = _mm256_mullo_epi32(h, m1);
            h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 13));
            h = _mm256_mullo_epi32(h, m2);
            h = _mm256_srli_epi32(_mm256_xor_si256(h, _mm256_srli_epi32(h, 16)), 8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(raw + i), h);
            const __m256i above = _mm256_cmpgt_epi32(h, bound);
            word |= uint64_t(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(above)))) << i;
            x = _mm256_add_epi32(x, step8);
        }
        bits[w] = word;
    }
}
#endif

}  // namespace engine
