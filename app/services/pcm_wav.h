#pragma once

#include <QByteArray>

// The 44-byte header of a WAV file of 16-bit signed little-endian mono PCM, the form
// both speech paths write.
class PcmWav {
public:
    static constexpr int kHeaderBytes = 44;
    static QByteArray header(quint32 dataBytes, int sampleRate);
    static QByteArray wrap(const QByteArray& pcm, int sampleRate) { return header(quint32(pcm.size()), sampleRate) + pcm; }
};
