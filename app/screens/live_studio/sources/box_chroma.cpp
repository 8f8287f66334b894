/*
 * Changes a box's chroma key and lets the operator take the key colour from a click on the
 * preview. The click comes through the callback that install sets on the PcLayout, goes as a pair
 * of fractions to the engine that renders the picture, and returns as a colour for writeChroma.
 * The other changes reach writeChroma through setChroma, which works on the edited scene. The
 * picking mode is a flag in the shared canvas state.
 */
#include "app/screens/live_studio/sources/box_chroma.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <algorithm>
#include <exception>


BoxChroma::BoxChroma(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveBoxChroma"));
}

BoxChroma* BoxChroma::attach(LiveStudio* screen)
{
    return screen_part::attach<BoxChroma>(screen);
}

BoxChroma* BoxChroma::of(const LiveStudio* screen)
{
    return screen_part::find<BoxChroma>(screen, QStringLiteral("liveBoxChroma"));
}

void BoxChroma::install()
{
    // The callback can outlive this object; the QPointer turns a late click into nothing.
    QPointer<BoxChroma> self(this);
    screen_->pcLayout().pickChromaAt = [self](QPointF at, double width, double height) {
        if (!self)
            return;
        auto picking = self->pickChromaColorAt(at, width, height);
        Q_UNUSED(picking);
    };
}

void BoxChroma::setChroma(int win, const Change& c, bool apply)
{
    if (LiveSource* source = BoxSources::editedBox(screen_->state(), win))
        writeChroma(*source, c, apply);
}

// Without apply the change is just redrawn in the layout; with it the scene is also saved and
// pushed. A failed save is logged and the push still follows.
void BoxChroma::writeChroma(LiveSource& source, const Change& c, bool apply)
{
    source.setChromaFull(c.enabled, c.color, c.strength, c.softness, c.spill, c.clipBlack, c.clipWhite);
    screen_->pcLayout().rebuild();
    if (!apply)
        return;
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    auto pushing = screen_->pushActiveScene();
    Q_UNUSED(pushing);
}

// The colour, strength and on/off fields stay as a new Change has them.
void BoxChroma::resetKey(int win)
{
    Change reset;
    reset.softness = 0.1;
    reset.spill = 0.5;
    reset.clipBlack = 0.0;
    reset.clipWhite = 1.0;
    setChroma(win, reset);
}

bool BoxChroma::picking() const
{
    return screen_->state().canvas.pickingChroma;
}

void BoxChroma::setPicking(bool on)
{
    screen_->state().canvas.pickingChroma = on;
    screen_->pcLayout().rebuild();
}

// Keeps the low 32 bits, which undoes a sign carried into the upper half: -16711936 becomes
// 4278255360, that is 0xFF00FF00.
std::int64_t BoxChroma::argbOf(std::int64_t answer)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(answer));
}

double BoxChroma::fractionOf(double at, double size)
{
    // 480 of 1920 gives 0.25, and a point outside the surface is held to its edge. The size must
    // be above zero, which the caller checks.
    return std::clamp(at / size, 0.0, 1.0);
}

QCoro::Task<void> BoxChroma::pickChromaColorAt(QPointF at, double width, double height)
{
    // Picking ends before anything can fail, so one click uses it up whatever comes of it.
    setPicking(false);
    LiveStudioState& s = screen_->state();
    // Written as "not above zero" so that NaN is refused as well.
    if (!s.selWindow || !(width > 0) || !(height > 0))
        co_return;
    const int win = *s.selWindow;
    const QString sceneId = BoxSources::editedSceneId(s);
    const double x = fractionOf(at.x(), width);
    const double y = fractionOf(at.y(), height);
    QPointer<BoxChroma> self(this);
    std::int64_t colour = 0;
    // Outside studio mode, or while the program itself is edited, the stream service is asked for
    // the colour; otherwise the preview session is.
    if (!s.desk.studioMode || s.editingProgram()) {
        auto asking = LiveStreamService::pickColor(x, y);
        colour = argbOf(co_await asking);
    } else {
        auto asking = LivePreviewSession::instance().pickColor(x, y);
        const std::optional<std::uint32_t> answer = co_await asking;
        colour = answer ? static_cast<std::int64_t>(*answer) : 0;
    }
    if (!self)
        co_return;
    // Zero stands for "no colour": a missing preview answer was turned into it above.
    if (colour == 0) {
        screen_->toast(QObject::tr("Could not read that colour. Try again."));
        co_return;
    }
    // Found again by the scene id noted before the wait, so the colour reaches the clicked box
    // even if another scene is edited by now.
    LiveSource* source = BoxSources::sceneBox(screen_->state(), sceneId, win);
    if (!source)
        co_return;
    Change picked;
    picked.color = colour;
    picked.enabled = true;
    writeChroma(*source, picked, true);
}
