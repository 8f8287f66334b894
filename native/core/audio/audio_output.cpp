/*
 * Turns float samples into 16-bit PCM, clipping first: 1.5 becomes 32767, -1.5 becomes -32767 and
 * 0.5 becomes 16383.
 */
#include "core/audio/audio_output.h"

namespace tarnwick {

void AudioOutput::convertToInt16(const float* in, int16_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        float s = in[i];
        if (s > 1.0f)
            s = 1.0f;
        else if (s < -1.0f)
            s = -1.0f;
        out[i] = static_cast<int16_t>(static_cast<int>(s * 32767.0f));
    }
}

} // namespace tarnwick
