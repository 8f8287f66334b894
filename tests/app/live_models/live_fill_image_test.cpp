// Fill pictures as the engine gets them: the copies' sizes, their names, what is
// refused, and pictures turned upright.
#include "app/services/live/live_fill_image.h"
#include "app/utils/fnv1a32.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

// GoogleTest builds a new fixture for each test, so the pictures written under home_ are not
// shared between tests. picture() writes a source file there and optimize() runs the task to its
// end; an empty result means the file was refused.
class FillImage : public ::testing::Test {
protected:
    // EXPECT_TRUE is used because a fatal ASSERT does not compile in a function that returns a
    // value.
    QString picture(const QString& name, QSize size, const char* format = "PNG")
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = home_.path(name.toStdString());
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    static std::optional<QString> optimize(const QString& path)
    {
        return testsupport::run(LiveFillImage::optimize(path));
    }
    testsupport::IsolatedHome home_;
};

TEST_F(FillImage, CopiesAreAtMost1024OnTheLongSideAndNeverEnlarged)
{
    // 4000 x 3000 is scaled by 1024/4000 = 0.256, which gives 768 for the short side. 5000 x 1
    // would give 0.2 for the short side, so it is held at 1 pixel.
    struct Case {
        QSize source;
        QSize copy;
    };
    for (const Case c : {Case{{4000, 3000}, {1024, 768}}, Case{{300, 200}, {300, 200}}, Case{{5000, 1}, {1024, 1}}}) {
        const auto copy = optimize(picture(QStringLiteral("p%1x%2.png").arg(c.source.width()).arg(c.source.height()), c.source));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("fill_")));
        EXPECT_EQ(QImageReader(*copy).size(), c.copy);
    }
}

TEST_F(FillImage, NamesAreStableAndATouchedFileGetsANewCopy)
{
    const QString path = picture(QStringLiteral("a.png"), {40, 30});
    const auto first = optimize(path);
    ASSERT_TRUE(first);
    const QFileInfo info(path);
    // The name is built from the hash of the path's UTF-8 bytes, the byte size and the
    // modification time in milliseconds, so it can be worked out without reading the picture.
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("fill_%1_%2_%3.png")
                                                .arg(fnv1a32(path.toUtf8()))
                                                .arg(info.size())
                                                .arg(info.lastModified().toMSecsSinceEpoch()));
    EXPECT_EQ(optimize(path), first);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Path and size stay the same here; only the time part of the name grows, by 5000. Qt needs
    // the file open to set its time.
    ASSERT_TRUE(f.setFileTime(info.lastModified().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    const auto touched = optimize(path);
    ASSERT_TRUE(touched);
    EXPECT_NE(touched, first);
    EXPECT_TRUE(QFileInfo::exists(*first));   // earlier copies stay
}

TEST_F(FillImage, RefusesWhatIsNotAPictureOrTooLarge)
{
    const QString text = home_.path("notes.png");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is plain text, not a picture\n");
    }
    EXPECT_FALSE(optimize(text));
    EXPECT_FALSE(optimize(home_.path("missing.png")));
    const QString empty = home_.path("empty.png");
    // Opening for writing is enough to create the file with 0 bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_FALSE(optimize(empty));

    // A PNG padded to exactly 80 MiB is read; one byte more is refused unread.
    const QString big = picture(QStringLiteral("big.png"), {64, 48});
    {
        QFile f(big);
        // ReadWrite keeps the PNG that is there, where WriteOnly alone would truncate it; the
        // padding then lies behind the end of the picture data.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(LiveFillImage::kMaxBytes));
    }
    EXPECT_TRUE(optimize(big));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(LiveFillImage::kMaxBytes + 1));
    }
    EXPECT_FALSE(optimize(big));
}

TEST_F(FillImage, PictureClaimingTooManyPixelsIsRefused)
{
    // 20,000 x 20,000 of one colour compresses to a small PNG; decoding it would need
    // 1.6 GB, past the reader's allocation limit.
    QImage wide(20000, 20000, QImage::Format_Mono);
    // One bit per pixel makes this 2500 x 20,000 bytes = 50 MB; QImage is null when that cannot be
    // allocated.
    if (wide.isNull())
        GTEST_SKIP() << "no memory for the fixture";
    // A new QImage holds uninitialised memory, which would not compress to a small file.
    wide.fill(0);
    const QString path = home_.path("huge.png");
    ASSERT_TRUE(wide.save(path, "PNG"));
    wide = QImage();
    // Far below the byte limit, so the refusal that follows comes from the pixel count and not
    // from the file size.
    EXPECT_LT(QFileInfo(path).size(), 200000);
    EXPECT_FALSE(optimize(path));
}

TEST_F(FillImage, PhonePhotoTurnedByItsTagComesOutUpright)
{
    // A 200 x 100 JPEG whose orientation tag 6 says "turn a quarter clockwise".
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).fillRect(0, 0, 20, 100, Qt::black);   // the left edge becomes the top
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buffer, "JPEG", 95));
    }
    // APP1 Exif with one IFD0 entry: Orientation (0x0112), SHORT, 1, value 6.
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008000101120003000000010006000000000000");
    // The explicit length 6 keeps the two NUL bytes, at which the constructor would otherwise
    // stop.
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written
    // high byte first.
    const int len = app1.size() + 2;
    segment.append(char(len >> 8)).append(char(len & 0xff)).append(app1);
    // A JPEG opens with a two-byte start marker, and the segment has to follow it.
    jpeg.insert(2, segment);
    const QString path = home_.path("phone.jpg");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    const auto copy = optimize(path);
    ASSERT_TRUE(copy);
    const QImage out(*copy);
    ASSERT_EQ(out.size(), QSize(100, 200));
    // The band fills rows 0 to 19 of the turned picture; the loose limits of 60 and 200 allow for
    // JPEG losses.
    EXPECT_LT(qGray(out.pixel(50, 5)), 60);     // the black band is on top
    EXPECT_GT(qGray(out.pixel(50, 190)), 200);
}

} // namespace
