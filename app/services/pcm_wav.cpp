#include "app/services/pcm_wav.h"

#include <QtEndian>

namespace {
void pcmWavPut32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void pcmWavPut16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
} // namespace

QByteArray PcmWav::header(quint32 dataBytes, int sampleRate)
{
    QByteArray h;
    h.reserve(kHeaderBytes);
    h.append("RIFF", 4);
    pcmWavPut32(h, dataBytes + 36);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    pcmWavPut32(h, 16);
    pcmWavPut16(h, 1); // PCM
    pcmWavPut16(h, 1); // mono
    pcmWavPut32(h, quint32(sampleRate));
    pcmWavPut32(h, quint32(sampleRate) * 16 / 8);
    pcmWavPut16(h, 2);
    pcmWavPut16(h, 16);
    h.append("data", 4);
    pcmWavPut32(h, dataBytes);
    return h;
}
