#include "live/studio3d/studio_cpu_finish.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STUDIO_FINISH_SSE2 1
#endif

namespace tarnwicklive {

namespace {

// The composite pass's vignette: from 0.35 to 0.85 of the distance from the centre, the
// height counted at 0.8 of the width.
constexpr float kInner = 0.35f, kOuter = 0.85f, kTall = 0.8f;
// The largest factor kept (seven stops up), so that a factor stays below 2^15 in 8.8.
constexpr float kMaxFactor = 127.99f;
constexpr uint16_t kOne = 256;

// The colour factor of a pixel at the squared distance, as the composite pass computes it,
// in 8.8 fixed point.
uint16_t factorAt(float d2, float exposure, float vignette)
{
    float f = exposure;
    if (vignette > 0.0f) {
        const float t = std::clamp((std::sqrt(d2) - kInner) / (kOuter - kInner), 0.0f, 1.0f);
        f *= 1.0f - vignette * t * t * (3.0f - 2.0f * t);
    }
    return uint16_t(std::clamp(f, 0.0f, kMaxFactor) * 256.0f + 0.5f);
}

// As the vector path computes it.
inline uint8_t scaledByte(uint32_t byte, uint32_t factor)
{
    return uint8_t(std::min<uint32_t>(255u, ((byte << 8 | 0x80u) * factor) >> 16));
}

// The factors of pixels [0, count) of a row.
void ringFactors(const float* dx2, float dy2, float exposure, float vignette, int32_t count, uint16_t* out)
{
    int32_t x = 0;
#ifdef STUDIO_FINISH_SSE2
    if (vignette > 0.0f) {
        const __m128 inner = _mm_set1_ps(kInner), span = _mm_set1_ps(1.0f / (kOuter - kInner));
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), three = _mm_set1_ps(3.0f);
        const __m128 two = _mm_set1_ps(2.0f), gain = _mm_set1_ps(exposure * 256.0f), dark = _mm_set1_ps(vignette);
        const __m128 top = _mm_set1_ps(kMaxFactor * 256.0f), half = _mm_set1_ps(0.5f), rows = _mm_set1_ps(dy2);
        for (; x + 4 <= count; x += 4) {
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(dx2 + x), rows));
            const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(d, inner), span), zero), one);
            const __m128 smooth = _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(three, _mm_mul_ps(two, t)));
            const __m128 f =
                _mm_min_ps(_mm_max_ps(_mm_mul_ps(gain, _mm_sub_ps(one, _mm_mul_ps(dark, smooth))), zero), top);
            const __m128i f32 = _mm_cvttps_epi32(_mm_add_ps(f, half));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(f32, f32));
        }
    }
#endif
    for (; x < count; ++x)
        out[x] = factorAt(dx2[x] + dy2, exposure, vignette);
}

// Pixels [from, to) of a row, each times its factor (factors[x]), alpha full.
void scaleSpan(const uint8_t* in, uint8_t* out, const uint16_t* factors, int32_t from, int32_t to)
{
    int32_t x = from;
#ifdef STUDIO_FINISH_SSE2
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u)), none = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    // (byte * 256 + 128) * factor >> 16: the byte times its 8.8 factor, rounded (the
    // offset is half the factor, within a third of a level of an exact half for factors
    // up to two); below 2^15, so the signed pack saturates it to 255.
    for (; x + 4 <= to; x += 4) {
        // Four factors, each spread over its pixel's four bytes.
        const __m128i f4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(factors + x));
        const __m128i pairs = _mm_unpacklo_epi16(f4, f4);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4));
        const __m128i a = _mm_mulhi_epu16(_mm_or_si128(_mm_unpacklo_epi8(none, px), half),
                                          _mm_unpacklo_epi32(pairs, pairs));
        const __m128i b = _mm_mulhi_epu16(_mm_or_si128(_mm_unpackhi_epi8(none, px), half),
                                          _mm_unpackhi_epi32(pairs, pairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_or_si128(_mm_packus_epi16(a, b), alpha));
    }
#endif
    for (; x < to; ++x) {
        const uint8_t* p = in + size_t(x) * 4;
        uint8_t* o = out + size_t(x) * 4;
        o[0] = scaledByte(p[0], factors[x]);
        o[1] = scaledByte(p[1], factors[x]);
        o[2] = scaledByte(p[2], factors[x]);
        o[3] = 255;
    }
}

// Pixels [from, to) copied with full alpha.
void copySpan(const uint8_t* in, uint8_t* out, int32_t from, int32_t to)
{
    int32_t x = from;
#ifdef STUDIO_FINISH_SSE2
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= to; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4)), alpha));
#endif
    for (; x < to; ++x) {
        std::memcpy(out + size_t(x) * 4, in + size_t(x) * 4, 3);
        out[size_t(x) * 4 + 3] = 255;
    }
}

} // namespace

void studioFinishOnCpu(const uint8_t* bottomUp, int32_t width, int32_t height, float exposure, float vignette,
                       uint8_t* topDown)
{
    if (!bottomUp || !topDown || width <= 0 || height <= 0)
        return;
    std::vector<float> dx2(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        const float dx = (float(x) + 0.5f) / float(width) - 0.5f;
        dx2[size_t(x)] = dx * dx;
    }
    std::vector<uint16_t> factors(static_cast<size_t>(width));
    const uint16_t inside = factorAt(0.0f, exposure, vignette);
    const size_t rowBytes = size_t(width) * 4;
    // Rows y and height - 1 - y lie as far from the centre, and so do columns x and
    // width - 1 - x: one half row of factors serves four quarters.
    for (int32_t y = 0; y < (height + 1) / 2; ++y) {
        const float dy = ((float(y) + 0.5f) / float(height) - 0.5f) * kTall;
        const float dy2 = dy * dy;
        // Inside the inner ring only the exposure counts: [x0, x1), a pixel short of the
        // ring on each side for the rounding of the distances.
        int32_t x0 = (width + 1) / 2, x1 = x0;
        if (vignette <= 0.0f) {
            x0 = 0;
            x1 = width;
        } else if (kInner * kInner - dy2 > 0.0f) {
            const float reach = std::sqrt(kInner * kInner - dy2);
            x0 = std::clamp(int32_t(std::ceil((0.5f - reach) * float(width) - 0.5f)) + 1, 0, (width + 1) / 2);
            x1 = std::max(width - x0, x0);
        }
        ringFactors(dx2.data(), dy2, exposure, vignette, x0, factors.data());
        for (int32_t x = 0; x < x0; ++x)
            factors[size_t(width - 1 - x)] = factors[size_t(x)];
        std::fill(factors.begin() + x0, factors.begin() + x1, inside);
        // The composite samples at 1 - v: the rows turn over.
        for (const int32_t row : {y, height - 1 - y}) {
            const uint8_t* in = bottomUp + size_t(height - 1 - row) * rowBytes;
            uint8_t* out = topDown + size_t(row) * rowBytes;
            scaleSpan(in, out, factors.data(), 0, x0);
            if (inside == kOne)
                copySpan(in, out, x0, x1);
            else
                scaleSpan(in, out, factors.data(), x0, x1);
            scaleSpan(in, out, factors.data(), x1, width);
            if (row == height - 1 - row)
                break;
        }
    }
}

} // namespace tarnwicklive
