#pragma once
// Clips that carry their frame number in the picture, and the count of new, repeated and
// skipped pictures read back per clip from a recording or a received stream: what a viewer
// saw, counted exactly where "frames in the file" counts only what the encoder was given.
//
// The index lies in a row of twelve blocks along the clip's top edge, bit 0 on the left,
// each block white for 1 and black for 0: the low ten bits are the clip's frame number,
// the two above them the clip's number in its playlist, so a reader tells the clips apart.

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>

namespace testsupport {

class FrameIndex {
public:
    static constexpr int kBits = 12;
    static constexpr int kFrameBits = 10;
    static constexpr int kFrameModulo = 1 << kFrameBits;

    // The filter (for -vf) that burns the index of the clip numbered `clip` into its
    // pictures (the input's frame number N): `block` pixels a bit, from `x` on the top edge.
    static QString burnFilter(int clip, int block, int x = 0)
    {
        const int offset = clip << kFrameBits;
        // Planes first: geq on an RGB source (testsrc) would leave its luma unwritten.
        return QStringLiteral("format=yuv420p,split[a][b];[b]crop=%1:%2:%4:0,"
                              "geq=lum='if(mod(floor((N+%3)/pow(2,floor(X/%2))),2),235,16)':cb=128:cr=128[c];"
                              "[a][c]overlay=%4:0,format=yuv420p")
            .arg(kBits * block)
            .arg(block)
            .arg(offset)
            .arg(x);
    }

    struct Clip {
        int frames = 0;  // frames of the video that showed this clip
        int fresh = 0;   // of those, the ones with a picture of it not shown before
        int repeats = 0; // the ones showing the same picture as the frame before
        int skipped = 0; // the clip's pictures never shown between two that were
        int longestHold = 0; // the most frames in a row that showed one picture of it
    };
    struct Count {
        int frames = 0;     // frames read
        int unreadable = 0; // frames whose blocks held no index of a known clip
        std::map<int, Clip> clips;
        // Frames in which the clip moved on (the first frame, or a clip change, counts).
        int fresh() const
        {
            int n = 0;
            for (const auto& [number, clip] : clips)
                n += clip.fresh;
            return n;
        }
    };

    // Reads every frame of `video`, where the row of blocks lies in `row` (in the video's
    // pixels). Indices of clips numbered `clips` or above count as unreadable.
    static Count read(const QString& video, const QRect& row, int clips)
    {
        // Only the row of blocks is decoded into grey: a few kilobytes a frame.
        const int rowWidth = std::max(kBits, row.width()), rowHeight = std::max(2, row.height());
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", video, "-an", "-vf",
                      QStringLiteral("crop=%1:%2:%3:%4,format=gray").arg(rowWidth).arg(rowHeight).arg(row.x()).arg(row.y()),
                      "-f", "rawvideo", "-"});
        Count count;
        const qint64 frameBytes = qint64(rowWidth) * rowHeight;
        QByteArray frame;
        int lastClip = -1, lastFrame = -1, held = 0;
        while (decode.state() != QProcess::NotRunning || decode.bytesAvailable() > 0) {
            if (decode.bytesAvailable() < frameBytes && !decode.waitForReadyRead(30000)
                && decode.bytesAvailable() < frameBytes)
                break;
            while (decode.bytesAvailable() >= frameBytes) {
                frame = decode.read(frameBytes);
                const int index = indexIn(frame, rowWidth, rowHeight);
                count.frames += 1;
                const int clip = index >> kFrameBits, number = index & (kFrameModulo - 1);
                if (clip >= clips) {
                    count.unreadable += 1;
                    lastClip = -1;
                    continue;
                }
                Clip& c = count.clips[clip];
                c.frames += 1;
                c.longestHold = std::max(c.longestHold, 1);
                if (clip == lastClip && number == lastFrame) {
                    c.repeats += 1;
                    held += 1;
                    c.longestHold = std::max(c.longestHold, held);
                } else {
                    held = 1;
                    c.fresh += 1;
                    // A clip that goes on counts what it left out; one that started again
                    // (a loop, the playlist's next turn) starts counting anew.
                    if (clip == lastClip && number > lastFrame)
                        c.skipped += number - lastFrame - 1;
                }
                lastClip = clip;
                lastFrame = number;
            }
        }
        decode.waitForFinished(60000);
        return count;
    }

private:
    // Each bit is the mean of the middle half of its block.
    static int indexIn(const QByteArray& grey, int width, int height)
    {
        const auto* pixels = reinterpret_cast<const unsigned char*>(grey.constData());
        const double blockWidth = double(width) / kBits;
        int index = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const int x0 = int(blockWidth * (bit + 0.25)), x1 = std::max(x0 + 1, int(blockWidth * (bit + 0.75)));
            const int y0 = height / 4, y1 = std::max(y0 + 1, height * 3 / 4);
            long sum = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1 && x < width; ++x, ++n)
                    sum += pixels[y * width + x];
            if (n > 0 && sum / n >= 128)
                index |= 1 << bit;
        }
        return index;
    }
};

} // namespace testsupport
