/*
 * Writes framing values into the source of a box in the edited scene, rebuilds the canvas layout
 * from that model and then hands the new value to the engine. The model comes first because both
 * the rebuild and the push read from it. Saving is a separate step, so a drag can change a value
 * many times and store it once through saveBook. Picture aspects take another road: a miss in the
 * cache starts a header read, and the rebuild at its end lets the layout pick up the real ratio.
 */
#include "app/screens/live_studio/sources/box_framing.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/canvas/pc_fit_bar.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <cmath>
#include <exception>

BoxFraming::BoxFraming(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveBoxFraming"));
    // readAspect calls through this member, so replacing it changes where picture sizes come from.
    // It must hold a callable before the first aspectFor.
    readSize = [](QString path) { return PcBoxFit::pictureSize(std::move(path)); };
}

BoxFraming* BoxFraming::attach(LiveStudio* screen)
{
    return screen_part::attach<BoxFraming>(screen);
}

BoxFraming* BoxFraming::of(const LiveStudio* screen)
{
    return screen_part::find<BoxFraming>(screen, QStringLiteral("liveBoxFraming"));
}

void BoxFraming::install() {}

LiveSource* BoxFraming::editedSource(int win) const
{
    return BoxSources::editedBox(screen_->state(), win);
}

void BoxFraming::saveBook()
{
    // A failed save is only logged: the values stay in the model and can go out with a later save.
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
}

void BoxFraming::pushCrop(int win, const LiveSource& source)
{
    if (!screen_->state().editingProgram())
        return;
    auto sending = LiveStreamService::updateWindowCrop(win, source.cropL, source.cropT, source.cropR, source.cropB);
    Q_UNUSED(sending);
}

// Changes one edge and leaves the other three, yet pushCrop sends all four, so the engine gets a
// whole crop each time. The value is stored as given, and nothing is saved until the caller ends
// the drag.
void BoxFraming::setCropEdge(int win, Edge edge, double value)
{
    LiveSource* source = editedSource(win);
    if (!source)
        return;
    switch (edge) {
    case Edge::left:
        source->cropL = value;
        break;
    case Edge::top:
        source->cropT = value;
        break;
    case Edge::right:
        source->cropR = value;
        break;
    case Edge::bottom:
        source->cropB = value;
        break;
    }
    screen_->pcLayout().rebuild();
    pushCrop(win, *source);
}

void BoxFraming::clearCrop(int win)
{
    LiveSource* source = editedSource(win);
    if (!source)
        return;
    // A reset has no drag behind it, so it saves at once, unlike setCropEdge.
    source->cropL = source->cropT = source->cropR = source->cropB = 0;
    screen_->pcLayout().rebuild();
    pushCrop(win, *source);
    saveBook();
}

// Gives one angle per direction: 270 becomes -90, -190 becomes 170, and both 540 and -180 end at
// 180.
double BoxFraming::normalRotation(double degrees)
{
    // fmod keeps the dividend's sign: a negative rest is moved into 0 .. 360 first.
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360;
    if (r > 180)
        r -= 360;
    if (r <= -180)
        r += 360;
    return r;
}

void BoxFraming::setRot(int win, double degrees, bool save)
{
    LiveSource* source = editedSource(win);
    // An infinite angle would turn into NaN in fmod and pass each range check, so it is stopped
    // before it reaches the model.
    if (!source || !std::isfinite(degrees))
        return;
    const double r = normalRotation(degrees);
    source->rotationDeg = r;
    screen_->pcLayout().rebuild();
    if (screen_->state().editingProgram()) {
        auto sending = LiveStreamService::updateWindowRotation(win, r);
        Q_UNUSED(sending);
    }
    if (save)
        saveBook();
}

void BoxFraming::resizeSource(int win, double scale)
{
    LiveSource* source = editedSource(win);
    if (!source)
        return;
    source->scale = scale;
    screen_->pcLayout().rebuild();
    screen_->pcLayout().pushSourceTransform(win, *source);
}

void BoxFraming::setSrcFit(int win, int fit)
{
    LiveSource* source = editedSource(win);
    if (!source || source->srcFit == fit)
        return;
    source->srcFit = fit;
    screen_->pcLayout().rebuild();
    screen_->pcLayout().pushSourceTransform(win, *source);
    PcFitBar::srcEditDone(screen_->pcLayout());
}

void BoxFraming::setFitBlur(int win, bool on)
{
    PcFitBar::setFitBlur(screen_->pcLayout(), win, on);
}

double BoxFraming::aspectFor(const QString& path)
{
    if (const auto it = imageAspects_.constFind(path); it != imageAspects_.constEnd())
        return *it;
    // The placeholder keeps a second request from reading the file again.
    imageAspects_.insert(path, 1.0);
    auto reading = readAspect(path);
    Q_UNUSED(reading);
    return 1.0;
}

QCoro::Task<void> BoxFraming::readAspect(QString path)
{
    // The part can be destroyed while the header is being read; the pointer then turns null and no
    // member is touched.
    QPointer<BoxFraming> self(this);
    auto reading = readSize(path);
    const std::optional<QSize> size = co_await reading;
    // After a failed read the placeholder 1.0 stays in the cache, so an unreadable picture is not
    // tried again.
    if (!self || !size || size->width() < 1 || size->height() < 1)
        co_return;
    // A 1920 x 1080 picture gives 0.5625.
    imageAspects_.insert(path, double(size->height()) / double(size->width()));
    screen_->pcLayout().rebuild();
}
