// The QR painter: versions chosen for the text length, nothing for a text too long,
// whole-pixel modules centred in the area, and codes that a reader decodes back.

#include "app/widgets/qr_painter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QImage qrtPaint(const QString& text, QSize area)
{
    QImage image(area, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QrPainter::paintCode(painter, area, QrPainter::_encode(text));
    painter.end();
    return image;
}

// The first and last dark column and row of the picture.
QRect qrtInk(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TEST(QrPainterTest, VersionsByLengthAndNothingPastVersion40)
{
    struct Case {
        int bytes;
        int modules;   // 0: nothing encoded
    };
    for (const Case& c : {Case{42, 29}, Case{43, 33}, Case{2331, 177}, Case{2332, 0}}) {
        const auto matrix = QrPainter::_encode(QString(c.bytes, 'a'));
        EXPECT_EQ(matrix ? matrix->size : 0, c.modules) << c.bytes;
    }
    const QImage none = qrtPaint(QString(2332, 'a'), QSize(170, 170));
    EXPECT_TRUE(qrtInk(none).isNull()) << "nothing drawn";
}

TEST(QrPainterTest, WholePixelModulesCentred)
{
    // A 29-module code in 170 × 170: 5-pixel modules, 12 pixels of margin on each side.
    // The finder patterns fill the code's corners, so the ink spans the whole code.
    const QImage image = qrtPaint(QString(42, 'a'), QSize(170, 170));
    EXPECT_EQ(qrtInk(image), QRect(12, 12, 145, 145));
    // Every pixel is black or white: no blurred module edges.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            ASSERT_TRUE(g == 0 || g == 255) << x << "," << y;
        }
    // Narrower than the code: 1-pixel modules, overhanging evenly.
    const QImage narrow = qrtPaint(QString(42, 'a'), QSize(20, 20));
    EXPECT_EQ(qrtInk(narrow), QRect(0, 0, 20, 20));
    QrPainter painter;
    painter.setText("http://192.168.1.5:8095");
    const auto* before = &*painter.matrix();
    painter.setText("http://192.168.1.5:8095");
    EXPECT_EQ(&*painter.matrix(), before) << "the same text is not encoded again";
}

TEST(QrPainterTest, ReaderDecodesTheLinksBack)
{
    const QString zbar = QStandardPaths::findExecutable("zbarimg");
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    const QStringList links = {"https://call.example.com/cam.php?s=0123456789abcdef&k=fedcba9876543210",
                               "http://192.168.1.20:8099", "http://10.0.0.7:8095"};
    for (const QString& link : links) {
        QImage image(220, 220, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(20, 20);
        QrPainter::paintCode(painter, QSize(180, 180), QrPainter::_encode(link));
        painter.end();
        const QString file = dir.filePath("code.png");
        ASSERT_TRUE(image.save(file));
        QProcess reader;
        reader.start(zbar, {"--raw", "-q", file});
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), link);
    }
}
