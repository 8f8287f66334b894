/*
 * Measures clips and pictures, keeps their aspect ratios per path and shapes a box of the edited
 * scene after its media; it also carries settings from one source to another. A fit runs from
 * fitBoxToSource through the probes to the geometry and back into the layout. The measuring is
 * awaited, and meanwhile the layout may be destroyed or another scene opened, so member code
 * checks a QPointer after the wait before it touches its own state. That pointer watches the
 * layout, so this object has to live at least as long as the layout does.
 */
#include "app/screens/live_studio/canvas/pc_box_fit.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_geometry.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/ffmpeg_service.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
namespace pc_box_fit_parts {

// Takes a number or numeric text, cut to a whole number; a missing key, another kind or text
// without leading digits gives 0, which the callers read as no size or no rotation.
int jsonInt(const Json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key))
        return 0;
    const Json& v = map[key];
    if (v.is_number())
        return static_cast<int>(v.get<double>());
    if (v.is_string())
        return std::atoi(v.get<std::string>().c_str());
    return 0;
}

} // namespace pc_box_fit_parts
} // namespace

namespace pbf = pc_box_fit_parts;

PcBoxFit::PcBoxFit(PcLayout& layout) : layout_(layout) {}

bool PcBoxFit::measurablePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('-')) || !QDir::isAbsolutePath(path) || path.contains(QLatin1String("://")))
        return false;
    const QFileInfo info(path);
    return info.isFile();
}

QCoro::Task<std::optional<QSize>> PcBoxFit::videoSize(QString path)
{
    if (!measurablePath(path))
        co_return std::nullopt;
    auto probe = FFmpegService::probeVideoInfo(path);
    const Json info = co_await probe;
    const int w = pbf::jsonInt(info, "width");
    const int h = pbf::jsonInt(info, "height");
    if (w <= 0 || h <= 0)
        co_return std::nullopt;
    // The sign and half turns do not matter for the sides: −90 and 270 both leave 90, and 1920 ×
    // 1080 comes back as 1080 × 1920, while 180 changes nothing.
    const int rotation = std::abs(pbf::jsonInt(info, "rotation"));
    co_return rotation % 180 == 90 ? QSize(h, w) : QSize(w, h);
}

std::optional<QSize> PcBoxFit::readPictureSize(const QString& path)
{
    if (!measurablePath(path) || QFileInfo(path).size() > kPictureLimit)
        return std::nullopt;
    // The header only: a phone photo stored sideways with an orientation tag is measured
    // upright, as the engine draws it.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() < 1)
        return std::nullopt;
    // size() reports the sides as stored. The Rotate90 bit is also part of Rotate270 and of the
    // two mirrored quarter turns, so this one test finds each case that swaps the sides.
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? size.transposed() : size;
}

QCoro::Task<std::optional<QSize>> PcBoxFit::pictureSize(QString path)
{
    if (!measurablePath(path))
        co_return std::nullopt;
    QFuture<std::optional<QSize>> reading = QtConcurrent::run([path] { return readPictureSize(path); });
    co_return co_await reading;
}

std::optional<double> PcBoxFit::knownShape(const QString& path) const
{
    const auto found = shapeCache_.find(path);
    return found != shapeCache_.end() ? std::optional<double>(found->second) : std::nullopt;
}

// Only a success is stored: after a failure the next call measures again, and markProbed() is the
// caller's means to avoid that. The path alone is the key; `video` merely picks the probe.
QCoro::Task<std::optional<double>> PcBoxFit::pathShape(QString path, bool video)
{
    if (const auto found = shapeCache_.find(path); found != shapeCache_.end())
        co_return found->second;
    if (path.isEmpty())
        co_return std::nullopt;
    QPointer<PcLayout> alive(&layout_);
    std::optional<QSize> size;
    if (video) {
        auto measuring = videoSize(path);
        size = co_await measuring;
    } else {
        auto measuring = pictureSize(path);
        size = co_await measuring;
    }
    // Comes before the store, since `shapeCache_` may be gone together with the layout.
    if (!alive || !size)
        co_return std::nullopt;
    const double shape = static_cast<double>(size->width()) / size->height();
    shapeCache_[path] = shape;
    co_return shape;
}

// Measures one clip after another and counts equal shapes; clips without a size are left out of
// the count but still use up one of the 12 places.
QCoro::Task<std::optional<double>> PcBoxFit::playlistShape(QStringList clips)
{
    std::vector<std::pair<double, int>> counts;   // in the order first seen
    QPointer<PcLayout> alive(&layout_);
    for (int i = 0; i < std::min<int>(12, static_cast<int>(clips.size())); ++i) {
        auto measuring = pathShape(clips[i], true);
        const std::optional<double> shape = co_await measuring;
        if (!alive)
            co_return std::nullopt;
        if (!shape)
            continue;
        // Rounding lets nearly equal shapes count as one: 1920 × 1080 is 1.7778 and 854 × 480 is
        // 1.7792, and both become 1.78.
        const double rounded = std::round(*shape * 100) / 100;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == rounded; });
        if (it == counts.end())
            counts.emplace_back(rounded, 1);
        else
            ++it->second;
    }
    if (counts.empty())
        co_return std::nullopt;
    // max_element returns the first of equal counts, so on a tie the shape seen first in the
    // playlist wins.
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    co_return best->first;
}

QCoro::Task<void> PcBoxFit::fitBoxToSource(int index)
{
    QPointer<PcLayout> alive(&layout_);
    const PcEditTicket ticket = layout_.editTicket();
    LiveScene* scene = layout_.draft();
    if (!scene || index < 0 || index >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(index)])
        co_return;
    // A copy, not a reference: the scene can change during the wait, and the old type and path are
    // compared with the new ones afterwards.
    const LiveSource source = *scene->windows[static_cast<std::size_t>(index)];
    std::optional<QSizeF> media;
    if (source.type == LiveSourceType::video && source.clips.size() >= 2) {
        auto measuring = playlistShape(source.clips);
        // Only the ratio is known here, so a size is made up from a width of 1920: 1.78 gives 1920
        // × 1078.65.
        if (const std::optional<double> shape = co_await measuring)
            media = QSizeF(1920, 1920 / *shape);
    } else if (source.type == LiveSourceType::video && source.path && !source.path->isEmpty()) {
        auto measuring = videoSize(*source.path);
        if (const std::optional<QSize> size = co_await measuring)
            media = QSizeF(*size);
    } else if (source.type == LiveSourceType::image && source.path && !source.path->isEmpty()) {
        auto measuring = pictureSize(*source.path);
        if (const std::optional<QSize> size = co_await measuring)
            media = QSizeF(*size);
    }
    if (!alive)
        co_return;
    // Counted before the checks below, so a fit whose answer is dropped counts too.
    ++fitsDone_;
    // A Preview switch, a restore or a new source meanwhile: the answer belongs to nothing shown.
    scene = layout_.stillSameDraft(ticket);
    if (!scene || index >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(index)])
        co_return;
    const LiveSource& now = *scene->windows[static_cast<std::size_t>(index)];
    if (now.type != source.type || now.path != source.path || !scene->customRects
        || index >= static_cast<int>(scene->customRects->size()))
        co_return;
    // Kinds that are not measured, and media whose size stayed unknown, are fitted as 1280 × 720.
    const QSizeF size = media.value_or(QSizeF(1280, 720));
    const LiveStudioState& s = layout_.state();
    const SceneRect fit = PcBoxGeometry::fitToMedia((*scene->customRects)[static_cast<std::size_t>(index)], size.width(),
                                                    size.height(), s.outW(), s.outH());
    PcBoxHandles::layoutSetRect(layout_, index, fit.x, fit.y, fit.w, fit.h);
    layout_.layoutChanged();
}

void PcBoxFit::afterSourceSet(int index)
{
    LiveStudioState& s = layout_.state();
    const LiveScene* scene = layout_.draft();
    if (!scene || s.desk.pendingBoxScene != scene->id || s.desk.pendingBox != index)
        return;
    // Cleared before the fit starts, so one pending mark gives one fit and a later source leaves
    // the box where it is.
    s.desk.pendingBoxScene.reset();
    s.desk.pendingBox = -1;
    auto fitting = fitBoxToSource(index);
    Q_UNUSED(fitting);
}

bool PcBoxFit::canChroma(const LiveSource& s)
{
    // The keyable kinds are the reflecting ones, but a playlist of two or more clips is not keyed.
    return s.type == LiveSourceType::video ? s.clips.size() < 2 : canReflect(s);
}

bool PcBoxFit::canReflect(const LiveSource& s)
{
    // A kind not listed, such as an image, answers false, and through canChroma also goes without
    // a chroma key.
    switch (s.type) {
    case LiveSourceType::video:
    case LiveSourceType::camera:
    case LiveSourceType::ipcam:
    case LiveSourceType::network:
    case LiveSourceType::decklink:
        return true;
    default:
        return false;
    }
}

void PcBoxFit::takeBoxLook(LiveScene& scene, int window, bool studioMode)
{
    if (!scene.boxLooks.is_object() || scene.boxLooks.empty())
        return;
    if (window < 0 || window >= static_cast<int>(scene.windows.size()))
        return;
    std::optional<LiveSource>* box = &scene.windows[static_cast<std::size_t>(window)];
    if (!*box)
        return;
    const auto it = scene.boxLooks.find(std::to_string(window));
    if (it == scene.boxLooks.end())
        return;
    // Copied before the erase, which ends the iterator. The entry goes even if it turns out
    // unreadable, so a look is tried once; an empty box, by contrast, returned above and keeps it.
    const Json look = *it;
    scene.boxLooks.erase(it);
    if (!look.is_object())
        return;
    std::optional<LiveSource> stored;
    try {
        stored = LiveSource::fromJson(look);
    } catch (const std::exception&) {
        return;
    }
    LiveSource& source = **box;
    if (studioMode) {
        carrySourceSettings(&*stored, source);
        return;
    }
    source.alpha = stored->alpha;
    source.srcFit = stored->srcFit;
    source.fitBlur = stored->fitBlur;
}

// Type, path and clips stay those of `n`, so it still plays its own media; a null `o` or the same
// object changes nothing.
void PcBoxFit::carrySourceSettings(const LiveSource* o, LiveSource& n)
{
    if (!o || o == &n)
        return;
    n.scale = o->scale;
    n.offX = o->offX;
    n.offY = o->offY;
    n.alpha = o->alpha;
    n.cropL = o->cropL;
    n.cropT = o->cropT;
    n.cropR = o->cropR;
    n.cropB = o->cropB;
    n.rotationDeg = o->rotationDeg;
    n.srcFit = o->srcFit;
    n.stretchX = o->stretchX;
    n.stretchY = o->stretchY;
    n.fitBlur = o->fitBlur;
    n.boxRotDeg = o->boxRotDeg;
    n.pin = o->pin;
    n.aboveFrame = o->aboveFrame;
    n.camFlipH = o->camFlipH;
    n.camFlipV = o->camFlipV;
    n.gain = o->gain;
    n.monitorOn = o->monitorOn;
    n.bgPath = o->bgPath;
    n.bgScale = o->bgScale;
    n.bgOffX = o->bgOffX;
    n.bgOffY = o->bgOffY;
    n.bgFit = o->bgFit;
    if (o->studio && o->studio->is_object() && o->studio->contains("chroma") && (*o->studio)["chroma"].is_object()
        && canChroma(n)) {
        // Only the chroma entry is merged in; the other studio settings of `n` stay.
        Json studio = n.studio && n.studio->is_object() ? *n.studio : Json::object();
        studio["chroma"] = (*o->studio)["chroma"];
        n.studio = studio;
    }
    if (o->refl && canReflect(n))
        n.refl = o->refl;
}
