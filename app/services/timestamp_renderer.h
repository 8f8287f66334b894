#pragma once
// The project's date and time stamp as timed pictures: a stretch of time is cut into
// segments during which the stamp text stays the same, each distinct text is drawn once
// into a PNG box, and the segments name those PNGs. Used by the editor's engine preview,
// the export run and the timestamp panel.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>

#include "app/models/project_model.h"

class QDateTime;

// One timed segment of the stamp (keys of toJson in this order).
struct TimestampSegment {
    QString pngPath;
    double startSec = 0;
    double endSec = 0;
    double posX = 0;
    double posY = 0;

    bool operator==(const TimestampSegment&) const = default;
};

// A stretch with one text, before any picture exists.
struct TimestampTextSpan {
    QString text;
    double startSec = 0;
    double endSec = 0;

    bool operator==(const TimestampTextSpan&) const = default;
};

class TimestampRenderer {
public:
    static constexpr int kMaxPasses = 100000;

    // Cuts [0, length) of the stamp starting at `epochMs` (shown in local time) plus
    // `offsetSec` into spans of one text. Empty when the stamp is off or the length is
    // not above 0.
    static QList<TimestampTextSpan> planSpans(std::int64_t epochMs, const ProjectModel& project, double offsetSec,
                                              double lengthSec);
    // The text the stamp shows `atSec` seconds after `base`.
    static QString stampTextAt(const QDateTime& base, const ProjectModel& project, double atSec);

    // The spans of planSpans with one PNG per distinct text, "<prefix>_<n>.png" in
    // `folder` (n in order of first appearance), all boxes the same size. Throws when
    // a picture cannot be encoded or written.
    static QCoro::Task<QList<TimestampSegment>> buildSegments(std::int64_t epochMs, QString filePrefix, QString folder,
                                                              ProjectModel project, double offsetSec, double scale,
                                                              double lengthSec,
                                                              std::function<void(double)> onProgress = {});

    // Half the stamp box's width and height as fractions of the canvas, measured from
    // the present moment's texts at the unscaled font size.
    static std::pair<double, double> normalizedHalfExtents(const ProjectModel& project, double canvasWidth,
                                                           double canvasHeight);

    static Json toJson(const QList<TimestampSegment>& segments);

    // Temporary folder of the editor's own stamp pictures.
    static QString previewDir();
    // A file prefix no earlier build used, so a new build never writes over pictures a
    // running preview may still be reading.
    static QString nextPreviewPrefix();
    // Deletes the stamp pictures in `folder` whose prefix starts with "ts_preview" and is
    // not one of `keep` (the builds a preview may still read).
    static void removePreviewBuilds(const QString& folder, const QStringList& keep);
};

// MMMM|MMM|EEE|yyyy|dd|HH|hh|MM|mm|ss|a replaced from left to right (English names);
// every other character is copied.
QString formatStampPattern(const QDateTime& moment, const QString& pattern);
