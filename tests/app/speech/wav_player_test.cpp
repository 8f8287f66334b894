// The WAV player of voice previews: which files it reads, and playing on its own clock
// where the machine has no sound device (as on the test machines).
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>

#include "app/services/wav_player.h"

#include "support/event_wait.h"
#include "support/test_paths.h"

namespace {

// The cast keeps the low 16 bits, so 0xFFFE passed as an int comes out as the bytes FE FF whatever
// the host's byte order.
QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A RIFF/WAVE file: a format chunk of `tag`, an odd-sized chunk the reader must skip, then
// `frames` frames of data with `declared` as the data chunk's size (-1: the real one).
QByteArray wav(int tag, int channels, int rate, int bits, int frames, qint64 declared = -1, bool extensible = false)
{
    // Bytes of one sample for all channels together: 2 channels of 32 bits give 8.
    const int frameBytes = channels * bits / 8;
    QByteArray fmt = le16(extensible ? 0xFFFE : tag) + le16(channels) + le32(quint32(rate)) + le32(quint32(rate * frameBytes))
                     + le16(frameBytes) + le16(bits);
    // The extension is 24 bytes: its own length field, then the 22 bytes that field counts. The
    // real tag moves into the first two bytes of the sub-format and the other 14 are filler, so
    // the readable case relies on the parser not comparing them.
    if (extensible)
        fmt += le16(22) + le16(bits) + le32(0) + le16(tag) + QByteArray(14, '\x01');
    const QByteArray data(frames * frameBytes, '\x10');
    // The LIST size says 3 while four bytes follow, because the pad byte is not counted. A reader
    // that steps by the bare size lands on the pad and misses "data".
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(fmt.size())) + fmt + "LIST" + le32(3) + "abc" + '\0' + "data"
                      + le32(declared < 0 ? quint32(data.size()) : quint32(declared)) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace

TEST(WavPlayer, ReadsIntegerAndFloatPcmAndRefusesTheRest)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
        int bits = 0;
        bool isFloat = false;
        qsizetype dataBytes = 0;
    };
    // Expected sizes are frames times frame bytes: 480 * 8 = 3840 for float stereo. The two wrong
    // sizes must be cut to the 200 bytes present. As a qint64, 0xFFFFFFFF stays positive and is
    // not mistaken for -1. The cut at 30 bytes falls inside the format chunk, which spans bytes 20
    // to 35.
    const Case cases[] = {
        {"16-bit mono", wav(1, 1, 24000, 16, 2400), true, 16, false, 4800},
        {"float stereo", wav(3, 2, 48000, 32, 480), true, 32, true, 3840},
        {"extensible 16-bit", wav(1, 2, 44100, 16, 441, -1, true), true, 16, false, 1764},
        {"open size of a streamed writer", wav(1, 1, 22050, 16, 100, 0xFFFFFFFF), true, 16, false, 200},
        {"size beyond the file", wav(1, 1, 22050, 16, 100, 1000000), true, 16, false, 200},
        {"compressed (A-law)", wav(6, 1, 8000, 8, 800), false},
        {"24-bit", wav(1, 1, 48000, 24, 480), false},
        {"no data", wav(1, 1, 22050, 16, 0), false},
        {"cut header", wav(1, 1, 22050, 16, 100).left(30), false},
        {"not a WAV", QByteArray("ID3\x03 an MP3 file"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WavPlayer::Pcm> pcm = WavPlayer::parse(c.bytes);
        ASSERT_EQ(pcm.has_value(), c.readable);
        // A refused row has no expectations beyond the refusal; its other fields keep their
        // defaults.
        if (!pcm)
            continue;
        EXPECT_EQ(pcm->bitsPerSample, c.bits);
        EXPECT_EQ(pcm->isFloat, c.isFloat);
        EXPECT_EQ(pcm->data.size(), c.dataBytes);
    }
}

TEST(WavPlayer, PlaysToItsEndPausesAndSeeksWithoutADevice)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir / "half.wav").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav(1, 1, 22050, 16, 22050 / 2)); // half a second
    // Closing writes out buffered bytes before the player opens the same path.
    file.close();

    WavPlayer player;
    EXPECT_FALSE(player.load(path + QStringLiteral(".missing")));
    EXPECT_FALSE(player.errorText().isEmpty());
    ASSERT_TRUE(player.load(path));
    EXPECT_EQ(player.durationMs(), 500);
    // Attached before the first play, so the count covers both runs.
    QSignalSpy completed(&player, &WavPlayer::completed);
    player.play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !player.isPlaying(); }, 10000));
    EXPECT_TRUE(player.isCompleted());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(player.positionMs(), 500);

    // Played again from the start; a pause keeps the place, a seek moves it.
    player.play();
    // The first run ended at 500, so this wait would also pass if play did not rewind; the check
    // below 500 catches that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.positionMs() > 0; }, 10000));
    player.pause();
    const qint64 paused = player.positionMs();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isCompleted());
    EXPECT_GT(paused, 0);
    EXPECT_LT(paused, 500);
    // A clock still running after the pause would move the position during this time.
    testsupport::spin(100);
    EXPECT_EQ(player.positionMs(), paused);
    player.seekTo(400);
    EXPECT_EQ(player.positionMs(), 400);
    player.play();
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.isCompleted(); }, 10000));
    // One more than after the first run: neither the pause nor the seek counted as a completion.
    EXPECT_EQ(completed.count(), 2);
    player.stop();
    EXPECT_EQ(player.positionMs(), 0);
}
