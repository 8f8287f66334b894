#pragma once
// The check of picked media for high-resolution videos, which can make a weak PC lag
// while live: it probes the picked videos, offers to convert them to 1080p or 720p copies
// saved next to them, and answers the paths to use and the conversions to start.

#include <qcoro/qcorofwd.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QWidget;
struct NormalizeProbe;

class LiveHighRes {
public:
    struct Checked {
        QStringList paths;
        QMap<QString, int> conversions; // source path -> target height
    };

    // Nothing when the operator cancelled.
    static QCoro::Task<std::optional<Checked>> check(QWidget* at, QStringList paths);
    // The height cap that makes the video's short side, as shown, the chosen height.
    static int maxHeightFor(const NormalizeProbe& probe, int height);
    static bool isImage(const QString& path);

    static QString qualityWord(bool any4K);
    static QString offerTitle(int count, bool any4K);
    static QString offerBody(bool any4K);

    // The offer: 1080, 720, 0 ("Use same quality") or nothing ("Cancel").
    static QCoro::Task<std::optional<int>> offer(QWidget* at, int count, bool any4K);

    // Test seam: answers the offer in place of the dialog (null restores it).
    using OfferFunction = std::function<std::optional<int>(int count, bool any4K)>;
    static void setOfferFunctionForTesting(OfferFunction fn);
};
