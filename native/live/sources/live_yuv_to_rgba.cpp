#include "live/sources/live_yuv_to_rgba.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LIVE_YUV_SSE2 1
#endif

namespace tarnwicklive {

LiveYuvCoefficients liveYuvCoefficients(int32_t matrix, bool fullRange)
{
    LiveYuvCoefficients c;
    if (!fullRange) {
        c.yOffset = 16.0f / 255.0f;
        c.yScale = 255.0f / 219.0f;
        c.chromaScale = 255.0f / 224.0f;
    }
    if (matrix == 601) {
        c.crToR = 1.402f, c.cbToG = 0.344136f, c.crToG = 0.714136f, c.cbToB = 1.772f;
    } else if (matrix == 2020) {
        c.crToR = 1.4746f, c.cbToG = 0.164553f, c.crToG = 0.571353f, c.cbToB = 1.8814f;
    } else {
        c.crToR = 1.5748f, c.cbToG = 0.187324f, c.crToG = 0.468124f, c.cbToB = 1.8556f;
    }
    return c;
}

namespace {

// Fixed point in 16-bit lanes, in 1/64 of an output level. Chroma comes in sixteenths of a
// level (the bilinear weights 9, 3, 3, 1 of a 4:2:0 plane sampled at pixel centres), taken
// about 128 (2048 sixteenths); a coefficient is a whole part times it plus a fraction in
// 1/4096 through a high multiply of it times 16.
struct ChromaTerm {
    int16_t whole = 0, fraction = 0;
};

ChromaTerm chromaTerm(float coefficient, float chromaScale)
{
    const double m = double(coefficient) * chromaScale * 4.0;
    const double whole = std::floor(m);
    return {int16_t(whole), int16_t(std::lround((m - whole) * 4096.0))};
}

struct Fixed {
    uint16_t yScale = 0; // times y * 256, high half
    int16_t yOffset = 0;
    ChromaTerm r, gb, gr, b;
};

Fixed fixedOf(const LiveYuvCoefficients& c)
{
    Fixed f;
    f.yScale = uint16_t(std::lround(double(c.yScale) * 64.0 * 256.0));
    f.yOffset = int16_t(std::lround(double(c.yOffset) * 255.0 * c.yScale * 64.0));
    f.r = chromaTerm(c.crToR, c.chromaScale);
    f.gb = chromaTerm(c.cbToG, c.chromaScale);
    f.gr = chromaTerm(c.crToG, c.chromaScale);
    f.b = chromaTerm(c.cbToB, c.chromaScale);
    return f;
}

int16_t saturate16(int32_t v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

int32_t termOf(const ChromaTerm& t, int16_t centred)
{
    return int16_t(centred * t.whole) + ((int32_t(int16_t(centred * 16)) * t.fraction) >> 16);
}

uint8_t levelOf(int16_t v)
{
    return uint8_t(std::clamp(int32_t(saturate16(int32_t(v) + 32)) >> 6, 0, 255));
}

// One pixel exactly as the vector lanes compute it.
uint32_t pixelOf(const Fixed& f, uint8_t y, int32_t cb16, int32_t cr16)
{
    const int16_t luma = int16_t(int32_t((uint32_t(y) << 8) * f.yScale >> 16) - f.yOffset);
    const int16_t cb = int16_t(cb16 - 2048), cr = int16_t(cr16 - 2048);
    const int16_t r = saturate16(luma + termOf(f.r, cr));
    const int16_t g = saturate16(saturate16(luma - termOf(f.gb, cb)) - termOf(f.gr, cr));
    const int16_t b = saturate16(luma + termOf(f.b, cb));
    return uint32_t(levelOf(r)) | uint32_t(levelOf(g)) << 8 | uint32_t(levelOf(b)) << 16 | 0xFF000000u;
}

// Three quarters of this chroma row and a quarter of its neighbour, in quarters, with the
// first and last value repeated on either side (index 0 and count + 1).
void blendRows(const uint8_t* near, const uint8_t* far, int32_t step, int32_t count, uint16_t* out)
{
    int32_t i = 0;
#ifdef LIVE_YUV_SSE2
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0x00FF);
    if (step == 1) {
        for (; i + 8 <= count; i += 8) {
            const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(near + i)), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(far + i)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i),
                             _mm_add_epi16(_mm_add_epi16(a, _mm_add_epi16(a, a)), b));
        }
    } else {
        // Interleaved pairs: the plane's own samples are the low bytes (one pair short of
        // the row's end, so the second plane's sixteen bytes stay inside it).
        for (; i + 9 <= count; i += 8) {
            const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + 2 * i)), low);
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far + 2 * i)), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i),
                             _mm_add_epi16(_mm_add_epi16(a, _mm_add_epi16(a, a)), b));
        }
    }
#endif
    for (; i < count; ++i)
        out[1 + i] = uint16_t(3 * near[i * step] + far[i * step]);
    out[0] = out[1];
    out[count + 1] = out[count];
}

#ifdef LIVE_YUV_SSE2
__m128i termOf(const ChromaTerm& t, __m128i centred)
{
    return _mm_add_epi16(_mm_mullo_epi16(centred, _mm_set1_epi16(t.whole)),
                         _mm_mulhi_epi16(_mm_slli_epi16(centred, 4), _mm_set1_epi16(t.fraction)));
}

// Chroma in sixteenths for eight pixels from four blended values at p[1..4] (p[0], p[5]
// their neighbours): even pixels lean to the left neighbour, odd ones to the right.
__m128i chromaOf(const uint16_t* p)
{
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i centre = _mm_unpacklo_epi16(c, c);
    const __m128i side = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2)));
    return _mm_add_epi16(_mm_add_epi16(centre, _mm_add_epi16(centre, centre)), side);
}
#endif

void convertRow(const Fixed& f, const uint8_t* y, const uint16_t* cb, const uint16_t* cr, int32_t width,
                uint32_t* out)
{
    int32_t x = 0;
#ifdef LIVE_YUV_SSE2
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(2048), round = _mm_set1_epi16(32);
    const __m128i yScale = _mm_set1_epi16(int16_t(f.yScale)), yOffset = _mm_set1_epi16(f.yOffset);
    const __m128i alpha = _mm_set1_epi8(char(0xFF));
    auto level = [&](__m128i v) {
        const __m128i l = _mm_srai_epi16(_mm_adds_epi16(v, round), 6);
        return _mm_packus_epi16(l, l);
    };
    for (; x + 8 <= width; x += 8) {
        const __m128i y8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
        const __m128i luma = _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(y8, 8), yScale), yOffset);
        const __m128i u = _mm_sub_epi16(chromaOf(cb + x / 2), centre);
        const __m128i v = _mm_sub_epi16(chromaOf(cr + x / 2), centre);
        const __m128i r = _mm_adds_epi16(luma, termOf(f.r, v));
        const __m128i g = _mm_subs_epi16(_mm_subs_epi16(luma, termOf(f.gb, u)), termOf(f.gr, v));
        const __m128i b = _mm_adds_epi16(luma, termOf(f.b, u));
        const __m128i rg = _mm_unpacklo_epi8(level(r), level(g));
        const __m128i ba = _mm_unpacklo_epi8(level(b), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(rg, ba));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(rg, ba));
    }
#endif
    for (; x < width; ++x) {
        const int32_t i = x / 2 + 1, side = (x & 1) ? i + 1 : i - 1;
        out[x] = pixelOf(f, y[x], 3 * cb[i] + cb[side], 3 * cr[i] + cr[side]);
    }
}

} // namespace

bool liveYuvToRgba(const LiveYuvPlanes& planes, uint8_t* rgba)
{
    const int32_t w = planes.width, h = planes.height;
    if (!planes.y || !planes.u || (!planes.nv12 && !planes.v) || !rgba || w < 2 || h < 2 || (w | h) & 1)
        return false;
    const int32_t cw = w / 2, ch = h / 2;
    const int32_t yRow = planes.strideY > 0 ? planes.strideY : w;
    const int32_t uvRow = planes.strideUV > 0 ? planes.strideUV : (planes.nv12 ? 2 * cw : cw);
    const int32_t step = planes.nv12 ? 2 : 1;
    const uint8_t* vPlane = planes.nv12 ? planes.u + 1 : planes.v;
    const Fixed f = fixedOf(liveYuvCoefficients(planes.matrix, planes.fullRange));
    // Room for the vector loads two values past the row's end.
    std::vector<uint16_t> cb(size_t(cw) + 8), cr(size_t(cw) + 8);
    for (int32_t y = 0; y < h; ++y) {
        // The pixel centre lies a quarter of a chroma row from its row, towards the row
        // above for even rows and below for odd ones.
        const int32_t j = y / 2, side = std::clamp((y & 1) ? j + 1 : j - 1, 0, ch - 1);
        blendRows(planes.u + size_t(j) * uvRow, planes.u + size_t(side) * uvRow, step, cw, cb.data());
        blendRows(vPlane + size_t(j) * uvRow, vPlane + size_t(side) * uvRow, step, cw, cr.data());
        convertRow(f, planes.y + size_t(y) * yRow, cb.data(), cr.data(), w,
                   reinterpret_cast<uint32_t*>(rgba + size_t(y) * w * 4));
    }
    return true;
}

} // namespace tarnwicklive
