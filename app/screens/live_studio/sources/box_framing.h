#pragma once
// How a box frames its source's picture from the desk: the crop edges, the rotation, the
// size, the fit mode and the blurred fill, and the cache of picture aspects that the
// preview's sticker handles read. Values go into the edited scene's box; the program
// engine hears a crop, a rotation or a blurred fill at once only while the edited scene
// is the program scene, a size or fit while the stage is on air (everything else goes
// with the scene's next push). Sliders write while they move and save on release.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class LiveSource;
class LiveStudio;

class BoxFraming : public QObject {
public:
    enum class Edge { left, top, right, bottom };

    static BoxFraming* attach(LiveStudio* screen);
    static BoxFraming* of(const LiveStudio* screen);

    void setCropEdge(int win, Edge edge, double value);
    void clearCrop(int win);
    // The angle is kept above -180 up to 180.
    void setRot(int win, double degrees, bool save = false);
    void resizeSource(int win, double scale);
    // Fit mode 0 Fill, 1 Fit, 2 Stretch; the mode the box has already changes nothing.
    void setSrcFit(int win, int fit);
    void setFitBlur(int win, bool on);
    // The end of a slider's drag.
    void saveBook();

    // Height / width of a picture: 1.0 until its header was read (one read per path).
    double aspectFor(const QString& path);
    // The upright picture size a path's header gives (a worker read by default).
    std::function<QCoro::Task<std::optional<QSize>>(QString path)> readSize;

    static double normalRotation(double degrees);

    // The source of box `win` of the edited scene; null when there is none.
    LiveSource* editedSource(int win) const;

private:
    explicit BoxFraming(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void pushCrop(int win, const LiveSource& source);
    QCoro::Task<void> readAspect(QString path);

    LiveStudio* screen_;
    QHash<QString, double> imageAspects_;
};
