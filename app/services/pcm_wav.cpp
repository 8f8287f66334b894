/*
 * Builds the WAV header and joins raw PCM files behind it, measuring them first because the header
 * states the length.
 */
#include "app/services/pcm_wav.h"

#include <QFile>
#include <QFileInfo>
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
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 32000 bytes of sound give
    // 32036.
    pcmWavPut32(h, dataBytes + 36);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    pcmWavPut32(h, 16);
    pcmWavPut16(h, 1); // PCM
    pcmWavPut16(h, 1); // mono
    pcmWavPut32(h, quint32(sampleRate));
    // Bytes per second: 16000 Hz gives 32000.
    pcmWavPut32(h, quint32(sampleRate) * 16 / 8);
    pcmWavPut16(h, 2);
    pcmWavPut16(h, 16);
    h.append("data", 4);
    pcmWavPut32(h, dataBytes);
    return h;
}

bool PcmWav::joinPcmFiles(const QStringList& parts, const QString& target, int sampleRate)
{
    qint64 total = 0;
    for (const QString& p : parts)
        total += QFileInfo(p).size();
    // Keeps the size plus 36 within 32 bits; `target` is still untouched here.
    if (total <= 0 || total > 0xFFFFFFFFll - 36)
        return false;
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
              && out.write(header(quint32(total), sampleRate)) == kHeaderBytes;
    for (const QString& p : parts) {
        if (!ok)
            break;
        QFile in(p);
        ok = in.open(QIODevice::ReadOnly);
        while (ok && !in.atEnd()) {
            const QByteArray block = in.read(1 << 20);
            // An empty block before the end means a read error.
            ok = !block.isEmpty() && out.write(block) == block.size();
        }
    }
    // Catches a part whose length changed after it was measured.
    ok = ok && out.flush() && out.size() == total + kHeaderBytes;
    out.close();
    if (!ok)
        QFile::remove(target);
    return ok;
}

