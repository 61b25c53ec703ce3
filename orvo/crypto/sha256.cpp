/*
 * Computes SHA-256 with one of two block compressors: a plain C++ one and one built on the x86-64
 * SHA instructions. Both take the eight-word state and a run of whole 64-byte blocks.
 * finish_sha256 starts from the initial state, lets feed_padded_blocks pass head, rest and padding
 * to the chosen compressor, and writes the eight words out big-endian. The engine overload uses
 * the compressor it names; the others use one picked once from the processor's features. On other
 * targets the instruction path is the portable code, and detection reports no extensions.
 */
#include "orvo/crypto/sha256.hpp"

#include "orvo/crypto/padded_blocks.hpp"

#include <bit>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace orvo::crypto {

namespace {

using Sha256State = std::array<std::uint32_t, 8>;
using Sha256Blocks = void (*)(Sha256State&, const std::uint8_t*, std::size_t);

constexpr Sha256State kSha256Initial
    = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Aligned to 16 bytes because the instruction path reads four constants at a time with an aligned
// load, and each group of four starts 16 bytes further in.
alignas(16) constexpr std::array<std::uint32_t, 64> kSha256Rounds = {0x428a2f98, 0x71374491, 0xb5c0fbcf,
    0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
    0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6,
    0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
    0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70,
    0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c,
    0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814,
    0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void sha256_portable_blocks(Sha256State& state, const std::uint8_t* data, std::size_t count)
{
    for (; count > 0; --count, data += 64) {
        std::array<std::uint32_t, 64> w {};
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = load_be32(data + 4 * i);
        }
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto [a, b, c, d, e, f, g, h] = state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const std::uint32_t choose = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choose + kSha256Rounds[i] + w[i];
            const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + s0 + majority;
        }
        // This is the feed-forward: the block's result is added to the state it started from.
        const Sha256State round = {a, b, c, d, e, f, g, h};
        for (std::size_t i = 0; i < state.size(); ++i) {
            state[i] += round[i];
        }
    }
}

#if defined(__x86_64__)

bool sha_extensions_present()
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    // Leaf 1 reports SSSE3 and SSE4.1 in ecx. A zero return means the leaf is unsupported, so no
    // extension is assumed.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    // The instruction path also shuffles bytes and blends words, which need SSSE3 and SSE4.1, so
    // all three features must be present.
    return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

// The state is kept as the two registers the SHA instructions work on: ABEF and CDGH.
// Each group of four rounds adds the next four schedule words to their round constants;
// the schedule itself is extended four words at a time, 16 words ahead of the rounds.
__attribute__((target("sha,ssse3,sse4.1"))) void sha256_extension_blocks(
    Sha256State& state, const std::uint8_t* data, std::size_t count)
{
    // Reverses the bytes within each 32-bit lane, turning the block's big-endian words into native
    // ones.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The state array holds a to h in order; the shuffles below regroup it into the two registers
    // the instructions use.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, data += 64) {
        // These copies are kept for the feed-forward after the sixty-four rounds.
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;
        __m128i schedule[4];
        // The 16 block words fill four registers of four words each, a ring that schedule[group &
        // 3] walks through.
        for (int i = 0; i < 4; ++i) {
            schedule[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_swap);
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            const __m128i constants
                = _mm_load_si128(reinterpret_cast<const __m128i*>(&kSha256Rounds[4 * group]));
            __m128i words = _mm_add_epi32(schedule[group & 3], constants);
            // Each call runs two rounds on the low two words, and the shuffle moves the upper two
            // down for the next call. The two calls alternate which variable receives the new ABEF
            // half, so after the pair, abef and cdgh again hold what their names say.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            words = _mm_shuffle_epi32(words, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
            // Group g replaces its own four words with those of group g + 4. So group 11 makes
            // words 60 to 63, and groups 12 to 15 need no new words.
            if (group < 12) {
                const __m128i w0 = schedule[group & 3];
                const __m128i w1 = schedule[(group + 1) & 3];
                const __m128i w2 = schedule[(group + 2) & 3];
                const __m128i w3 = schedule[(group + 3) & 3];
                // msg1 adds the sigma-0 terms from w0 and w1, and alignr supplies the words seven
                // back from the end of w2 and the start of w3. msg2 then adds the sigma-1 terms
                // from w3, including those that depend on the new words themselves.
                const __m128i partial
                    = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
                schedule[group & 3] = _mm_sha256msg2_epu32(partial, w3);
            }
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }

    // Undoes the regrouping so the array again holds a to h in order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#else

bool sha_extensions_present()
{
    return false;
}

void sha256_extension_blocks(Sha256State& state, const std::uint8_t* data, std::size_t count)
{
    sha256_portable_blocks(state, data, count);
}

#endif

Sha256Blocks blocks_for(Sha256Engine engine)
{
    // Availability is not checked here. A caller asking for ShaExtensions must first confirm it
    // with sha256_engine_available; off x86-64 that engine maps to the portable code.
    return engine == Sha256Engine::ShaExtensions ? sha256_extension_blocks : sha256_portable_blocks;
}

// Chosen on first use: the processor does not change under the program.
Sha256Blocks fastest_blocks()
{
    // A function-local static is initialised once, even when first calls arrive concurrently.
    static const Sha256Blocks blocks
        = blocks_for(sha_extensions_present() ? Sha256Engine::ShaExtensions : Sha256Engine::Portable);
    return blocks;
}

Sha256Digest finish_sha256(
    Sha256Blocks blocks, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    Sha256State state = kSha256Initial;
    feed_padded_blocks(state, blocks, head, rest);
    Sha256Digest digest {};
    store_be32(state, digest.data());
    return digest;
}

} // namespace

bool sha256_engine_available(Sha256Engine engine)
{
    // The portable engine runs on any processor; the other needs the processor check.
    return engine == Sha256Engine::Portable || sha_extensions_present();
}

Sha256Digest sha256(
    Sha256Engine engine, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    return finish_sha256(blocks_for(engine), head, rest);
}

Sha256Digest sha256(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    return finish_sha256(fastest_blocks(), head, rest);
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    return sha256(bytes, {});
}

Sha256Digest sha256(std::string_view text)
{
    // The characters are hashed as their raw bytes.
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace orvo::crypto
