/*
 * Finds, sets and clears the picture behind a box, and supplies the preview's toggle between the
 * box and that picture. install hangs three callbacks on the PcLayout, which ask this class
 * whether a picture exists, whether it is the target, and for the toggle itself. A pick runs
 * through the picker and the copy, finds the box again and ends in commit, which redraws, saves
 * and pushes the scene. The toggle's position is canvas.bgTarget in the shared state, and it
 * counts only for a box that has a picture.
 */
#include "app/screens/live_studio/sources/box_backgrounds.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/graphics/live_stable_copy.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <exception>
#include <vector>

namespace {
namespace box_backgrounds_parts {

// IP cameras count as guests: for both kinds the picture is looked up through the guest whose
// invite is the source's path.
bool isGuestBox(const LiveSource& s)
{
    return s.type == LiveSourceType::guest || s.type == LiveSourceType::ipcam;
}

QFont toggleFont(bool bold)
{
    QFont font;
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// The two segments' places inside the pill's own rectangle.
std::pair<QRectF, QRectF> toggleSegments(const QString& left, const QString& right)
{
    // Measured bold, so a segment keeps its width when it is selected.
    const QFontMetricsF m(toggleFont(true));
    // The text gets 5 px above and below and 12 px on each side. Texts 40 and 60 wide give
    // segments of 64 and 84, at x 3 and 67; the 3 is the pill's rim.
    const double h = m.height() + 10;
    const double lw = m.horizontalAdvance(left) + 24;
    const double rw = m.horizontalAdvance(right) + 24;
    return {QRectF(3, 3, lw, h), QRectF(3 + lw, 3, rw, h)};
}

} // namespace box_backgrounds_parts
} // namespace

namespace bbp = box_backgrounds_parts;

BoxBackgrounds::BoxBackgrounds(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveBoxBackgrounds"));
    // The default picker. It is a public member, so another can be put in its place.
    pickImage = [screen](QWidget* context) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> picked;
        // The callback writes to a local by reference. That holds because the local lives in the
        // coroutine's frame until the awaited sheet is done; a sheet closed without a pick leaves
        // it empty.
        auto picking = UnifiedPickerSheet::open(context ? context : screen, PickerMode::imageOnly, false,
                                                [&picked](std::vector<VideoFileItem> items) {
                                                    if (!items.empty())
                                                        picked = items.front().path;
                                                });
        co_await picking;
        co_return picked;
    };
}

BoxBackgrounds* BoxBackgrounds::attach(LiveStudio* screen)
{
    return screen_part::attach<BoxBackgrounds>(screen);
}

BoxBackgrounds* BoxBackgrounds::of(const LiveStudio* screen)
{
    // The constructor sets this same name on the object; change the two together.
    return screen_part::find<BoxBackgrounds>(screen, QStringLiteral("liveBoxBackgrounds"));
}

void BoxBackgrounds::install()
{
    // The callbacks stay in the layout and may be called after this object is gone. The QPointer
    // then reads null, and they answer "no picture" or "no toggle".
    QPointer<BoxBackgrounds> self(this);
    PcLayout& layout = screen_->pcLayout();
    layout.selectedHasBg = [self] { return self && self->selectedSourceHasBg(); };
    layout.bgTargetActive = [self](int win) { return self && self->bgTargetActive(win); };
    layout.bgToggle = [self](double w, double h) -> std::optional<PcOverlayItem> {
        if (!self)
            return std::nullopt;
        return self->bgTargetToggle(w, h);
    };
}

// An empty path or photo counts as no picture, so callers need to test just the optional.
std::optional<QString> BoxBackgrounds::windowBgPicture(int win) const
{
    const LiveSource* source = BoxSources::editedBox(screen_->state(), win);
    if (!source)
        return std::nullopt;
    if (!bbp::isGuestBox(*source))
        return source->bgPath && !source->bgPath->isEmpty() ? source->bgPath : std::nullopt;
    // A guest box shows the guest's own photo, and its bgPath isn't looked at here.
    const VcGuest* guest = source->path ? VideoCallService::instance().guestByInvite(*source->path) : nullptr;
    if (!guest || !guest->photo || guest->photo->isEmpty())
        return std::nullopt;
    return guest->photo;
}

bool BoxBackgrounds::selectedSourceHasBg() const
{
    const std::optional<int> win = screen_->state().selWindow;
    return win && windowBgPicture(*win).has_value();
}

// The flag alone isn't enough: it can stay on while the box asked about has no picture, and
// gestures then belong to the box.
bool BoxBackgrounds::bgTargetActive(int win) const
{
    return screen_->state().canvas.bgTarget && windowBgPicture(win).has_value();
}

bool BoxBackgrounds::selectedIsGuest() const
{
    const LiveStudioState& s = screen_->state();
    const LiveSource* source = s.selWindow ? BoxSources::editedBox(screen_->state(), *s.selWindow) : nullptr;
    return source && bbp::isGuestBox(*source);
}

// Redraws so the toggle shows its new side. Nothing is saved or pushed, as the scene itself hasn't
// changed.
void BoxBackgrounds::setBgTarget(bool on)
{
    screen_->state().canvas.bgTarget = on;
    screen_->pcLayout().rebuild();
}

// Ends each change of a picture. A scene book that can't be encoded is logged and doesn't stop the
// push, so the change still goes out.
void BoxBackgrounds::commit()
{
    screen_->pcLayout().rebuild();
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    auto pushing = screen_->pushActiveScene();
    Q_UNUSED(pushing);
}

// The path is taken by value, so the coroutine has its own copy while it is suspended.
QCoro::Task<QString> BoxBackgrounds::stableBackground(QString path)
{
    auto copying = LiveStableCopy::stableBackground(std::move(path));
    co_return co_await copying;
}

QCoro::Task<void> BoxBackgrounds::pickSourceBg(int win)
{
    if (!pickImage)
        co_return;
    QPointer<BoxBackgrounds> self(this);
    // Noted before the first wait, because the user may move to another scene while the picker is
    // open.
    const QString sceneId = BoxSources::editedSceneId(screen_->state());
    auto picking = pickImage(screen_);
    const std::optional<QString> picked = co_await picking;
    // This object may have been destroyed during the wait, so self is tested before any member is
    // used, here and again after the copy.
    if (!self || !picked || picked->isEmpty())
        co_return;
    auto copying = stableBackground(*picked);
    const QString path = co_await copying;
    if (!self)
        co_return;
    // The box is looked up only now: a pointer taken before the waits could be dangling if the
    // scene's boxes had changed. A box that no longer exists ends the pick quietly.
    LiveSource* source = BoxSources::sceneBox(screen_->state(), sceneId, win);
    if (!source)
        co_return;
    // The framing of the picture before stays, so a changed picture sits where the last one did.
    source->bgPath = path;
    commit();
}

void BoxBackgrounds::clearSourceBg(int win)
{
    LiveSource* source = BoxSources::editedBox(screen_->state(), win);
    if (!source)
        return;
    source->bgPath.reset();
    // With the picture gone there is nothing to aim at, so the toggle goes back to the box. This
    // comes before commit, whose rebuild reads the flag.
    screen_->state().canvas.bgTarget = false;
    commit();
}

PcOverlayItem BoxBackgrounds::bgTargetToggle(double w, double h)
{
    const bool guest = selectedIsGuest();
    const QString left = guest ? tr("Guest") : tr("Source");
    const QString right = guest ? tr("Photo") : tr("Background");
    const auto [leftSeg, rightSeg] = bbp::toggleSegments(left, right);
    // The 6 is the 3 px rim on both sides: segments of 64 and 84 make a pill 154 wide.
    const QSizeF pill(leftSeg.width() + rightSeg.width() + 6, leftSeg.height() + 6);
    PcOverlayItem item;
    item.key = QStringLiteral("bg_target_toggle");
    // A 154 × 32 pill on a 1000 × 600 surface lands at x 423, y 560.
    item.rect = QRectF((w - pill.width()) / 2, h - 8 - pill.height(), pill.width(), pill.height());
    item.cursor = Qt::PointingHandCursor;
    const bool on = screen_->state().canvas.bgTarget;
    const QColor accent = QColor::fromRgba(DeskKit::colors(screen_).accent);
    // Painting happens after this function has returned, so the values are captured by copy. The
    // selected side is thus fixed when the item is built, which is why setBgTarget rebuilds the
    // layout.
    item.paint = [left, right, leftSeg, rightSeg, on, accent](QPainter& p, const QRectF& r) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.addRoundedRect(r, 20, 20);
        p.fillPath(body, QColor(17, 17, 17, 235));
        const auto segment = [&](const QRectF& local, const QString& text, bool selected) {
            // The segments are measured from the pill's corner and moved to where the pill is
            // drawn.
            const QRectF seg = local.translated(r.topLeft());
            if (selected) {
                QPainterPath fill;
                fill.addRoundedRect(seg, 18, 18);
                p.fillPath(fill, accent);
            }
            p.setFont(bbp::toggleFont(selected));
            p.setPen(Qt::white);
            p.drawText(seg, Qt::AlignCenter, text);
        };
        segment(leftSeg, left, !on);
        segment(rightSeg, right, on);
        p.restore();
    };
    QPointer<BoxBackgrounds> self(this);
    // The border between the segments in the surface's coordinates, where the click is compared: a
    // pill at 423 with its right segment at 67 splits at 490, and a click on 490 itself picks the
    // picture.
    const double split = item.rect.left() + rightSeg.left();
    item.onClick = [self, split](QPointF at, Qt::KeyboardModifiers) {
        if (self)
            self->setBgTarget(at.x() >= split);
    };
    return item;
}
