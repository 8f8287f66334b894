#include "app/screens/live_studio/base/scene_words.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

QString SceneWords::shortName(const QString& name)
{
    // Counted in characters, not UTF-16 units: a cut never splits a surrogate pair.
    const QList<uint> points = name.toUcs4();
    if (points.size() <= kShortNameChars)
        return name;
    QString cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kShortNameChars);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QChar(0x2026);
}

QString SceneWords::clock(int seconds)
{
    const int s = seconds < 0 ? 0 : seconds;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

double SceneWords::imageAspectNow(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1)
        return 1.0;
    return double(size.height()) / double(size.width());
}

QCoro::Task<double> SceneWords::imageAspect(QString path)
{
    // Reading the header touches the disk; it runs off the UI thread.
    QFuture<double> reading = QtConcurrent::run([path] { return imageAspectNow(path); });
    const double aspect = co_await reading;
    co_return aspect;
}
