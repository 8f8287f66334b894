#pragma once
// A box fitted to the media put into it: the media's size (a clip's from ffprobe with its
// display rotation, a picture's upright size from its header, as the engine draws it), the
// aspect ratios kept per path, a playlist's most common shape, and the settings a new
// source takes over from the one it replaces.

#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QString>

#include <map>
#include <optional>
#include <set>

class LiveScene;
class LiveSource;
class PcLayout;

class PcBoxFit {
public:
    // Pictures above this many bytes are not measured.
    static constexpr qint64 kPictureLimit = 128LL * 1024 * 1024;

    // Only an absolute path of an existing regular file is measured: a URL, a protocol
    // prefix or a name starting with "-" (paths come from imported scene books) is not
    // handed to a tool.
    static bool measurablePath(const QString& path);
    // A clip's display size (rotation applied) from ffprobe; none when unknown.
    static QCoro::Task<std::optional<QSize>> videoSize(QString path);
    // A picture's size from its header, off the UI thread; none when unknown.
    static QCoro::Task<std::optional<QSize>> pictureSize(QString path);
    // The header read itself (what pictureSize runs on a worker).
    static std::optional<QSize> readPictureSize(const QString& path);

    explicit PcBoxFit(PcLayout& layout);

    // Width ÷ height of a file, kept for the desk's life once known.
    QCoro::Task<std::optional<double>> pathShape(QString path, bool video);
    // The kept shape of a file, once measured.
    std::optional<double> knownShape(const QString& path) const;
    // Notes that a probe of `path` started; false when one already did (a failed probe
    // is not tried again while the desk lives).
    bool markProbed(const QString& path) { return shapeProbed_.insert(path).second; }
    // The most common shape (two decimals) of a playlist's first 12 clips.
    QCoro::Task<std::optional<double>> playlistShape(QStringList clips);
    // Fits box `index` of the edited scene to its source; applied only when the same
    // scene is still edited and the box still holds a source of the same type and path.
    QCoro::Task<void> fitBoxToSource(int index);
    // After a source was put into a box: the pending new box takes the media's shape.
    void afterSourceSet(int index);

    static void carrySourceSettings(const LiveSource* old, LiveSource& next);
    // The look a box kept while it was empty ("boxLooks"), taken back onto its new
    // source: in studio mode all the carried settings, else alpha, fit and fit blur.
    static void takeBoxLook(LiveScene& scene, int window, bool studioMode);
    static bool canChroma(const LiveSource& source);
    static bool canReflect(const LiveSource& source);

    // Fits that started (for tests that wait on them).
    int fitsDone() const { return fitsDone_; }

private:
    PcLayout& layout_;
    std::map<QString, double> shapeCache_;
    std::set<QString> shapeProbed_;
    int fitsDone_ = 0;
};
