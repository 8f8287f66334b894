#pragma once

#include <QByteArray>
#include <QStringList>

// The 44-byte header of a WAV file of 16-bit signed little-endian mono PCM, the form
// both speech paths write.
class PcmWav {
public:
    static constexpr int kHeaderBytes = 44;
    static QByteArray header(quint32 dataBytes, int sampleRate);
    // One header, then each file of raw PCM in order, into `target`; `target` is
    // removed on failure.
    static bool joinPcmFiles(const QStringList& parts, const QString& target, int sampleRate);
    static QByteArray wrap(const QByteArray& pcm, int sampleRate) { return header(quint32(pcm.size()), sampleRate) + pcm; }
};
