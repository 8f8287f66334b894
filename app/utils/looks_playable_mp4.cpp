/*
 * Hops from one top-level box header to the next by the stated sizes, until the wanted type turns
 * up or a check fails.
 */
#include "app/utils/looks_playable_mp4.h"

#include <QFile>
#include <QString>
#include <QtEndian>

namespace {

constexpr int kMaxTopLevelBoxes = 64;
constexpr qint64 kMinMp4Bytes = 16;

bool readMp4Exactly(QFile& f, qint64 offset, char* into, qint64 length)
{
    return f.seek(offset) && f.read(into, length) == length;
}

} // namespace

bool looksPlayableMp4(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size < kMinMp4Bytes)
        return false;
    qint64 offset = 0;
    for (int boxes = 0; boxes < kMaxTopLevelBoxes && offset + 8 <= size; ++boxes) {
        uchar header[8];
        if (!readMp4Exactly(f, offset, reinterpret_cast<char*>(header), 8))
            return false;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && header[7] == 'v')
            return true;
        quint64 boxSize = qFromBigEndian<quint32>(header);
        // A 32-bit size of 1 means the real size follows the type as 64 bits, making the header 16
        // bytes long.
        if (boxSize == 1) {
            uchar large[8];
            if (offset + 16 > size || !readMp4Exactly(f, offset + 8, reinterpret_cast<char*>(large), 8))
                return false;
            boxSize = qFromBigEndian<quint64>(large);
        }
        // At least 8 guarantees progress, and the upper bound keeps `offset` within the file: a
        // 32-byte box at 0 puts the next header at 32.
        if (boxSize < 8 || boxSize > quint64(size - offset))
            return false;
        offset += qint64(boxSize);
    }
    return false;
}
