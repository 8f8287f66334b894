/*
 * Offers to convert a large clip and puts the finished copy where the original was used. The tile
 * and the row button follow the shared converter's changed signal and hand a tap to tapConvert,
 * which shows the running progress or starts convertClip. convertClip alters one box of one scene,
 * while askHighRes passes its conversions to runConvertJobs, which swaps paths through
 * PlaylistPanels. After a wait, the code works from a guarded screen pointer, because the screen
 * or this object may be gone by then.
 */
#include "app/screens/live_studio/sources/clip_conversion.h"

#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/playlist_panels.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/live_convert_dialog.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/widgets/live_video_convert.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <exception>

namespace {
namespace clip_conversion_parts {

// The error text that toastFailure passes over in silence, so a job that ends with it shows no
// toast.
constexpr const char* kCancelled = "cancelled";

// Waits one event loop turn and then opens the dialog only if a job is running, so a job that has
// already ended by then brings up no progress.
void openProgressSoon(QPointer<LiveStudio> screen)
{
    QTimer::singleShot(0, screen, [screen] {
        if (screen && LiveVideoConvert::instance().running())
            auto showing = LiveConvertDialog::show(screen);
    });
}

void toastFailure(LiveStudio& screen)
{
    const std::optional<QString> error = LiveVideoConvert::instance().lastError();
    if (error && *error != QLatin1String(kCancelled))
        screen.toast(*error);
}

// A tap on a convert control: the progress while this clip converts, else the size question.
void tapConvert(QPointer<LiveStudio> screen, int win, const QString& clip)
{
    if (!screen)
        return;
    if (LiveVideoConvert::instance().isConverting(clip)) {
        auto showing = LiveConvertDialog::show(screen);
        return;
    }
    // QCoro starts the task at once and lets it run on after the returned object is dropped, so
    // this temporary ClipConversion is gone while convertClip still waits for the size.
    auto converting = ClipConversion(*screen).convertClip(win, clip);
}

// Rounds to the nearest whole percent: 0.456 becomes "46%", and 0.996 already reads "100%".
QString percentOf(double progress)
{
    return QString::number(static_cast<int>(std::lround(progress * 100))) + QStringLiteral("%");
}

} // namespace clip_conversion_parts
} // namespace

namespace ccp = clip_conversion_parts;

bool ClipConversion::canConvertIn(const LiveSource& source)
{
    return source.type == LiveSourceType::video && !source.variable && !source.presetVideo;
}

QWidget* ClipConversion::convertTile(int win, const LiveSource& source, QWidget* parent) const
{
    const std::optional<QString> clip = source.currentClip();
    if (!canConvertIn(source) || source.clips.size() != 1 || !clip || clip->isEmpty())
        return nullptr;
    auto* tile = new ZqActionTile(ZqIcon::Glyph::settings, QObject::tr("Convert"), parent);
    tile->setObjectName(QStringLiteral("pcConvertTile"));
    const QString path = *clip;
    QPointer<ZqActionTile> guard(tile);
    // Runs once now and again on each change of the converter. The tile is built even for a clip
    // that isn't big and is merely hidden, so a later change can still bring it up. A converting
    // clip stays visible whatever isBig says.
    auto follow = [guard, path] {
        if (!guard)
            return;
        LiveVideoConvert& converter = LiveVideoConvert::instance();
        const bool converting = converter.isConverting(path);
        guard->setVisible(converting || converter.isBig(path));
        guard->setActive(converting);
        guard->setText(converting ? ccp::percentOf(converter.progress()) : QObject::tr("Convert"));
        guard->update();
    };
    follow();
    // The tile is the context object, so the connection ends with it and a rebuilt panel leaves no
    // old follower on the converter.
    QObject::connect(&LiveVideoConvert::instance(), &LiveVideoConvert::changed, tile, follow);
    QPointer<LiveStudio> screen(&screen_);
    QObject::connect(tile, &QAbstractButton::clicked, tile, [screen, win, path] { ccp::tapConvert(screen, win, path); });
    return tile;
}

QWidget* ClipConversion::convertClipButton(int win, const LiveSource& source, const QString& clip, QWidget* parent) const
{
    if (!canConvertIn(source) || clip.isEmpty())
        return nullptr;
    QPointer<LiveStudio> screen(&screen_);
    auto* button = DeskKit::iconBtn(ZqIcon::Glyph::settings, QObject::tr("Convert to a smaller size"),
                                    [screen, win, clip] { ccp::tapConvert(screen, win, clip); }, parent, 24, 16);
    button->setObjectName(QStringLiteral("pcConvertClipBtn"));
    QPointer<QToolButton> guard(button);
    // Works as in convertTile, except that the button has no text, so the percentage goes into its
    // tooltip.
    auto follow = [guard, clip] {
        if (!guard)
            return;
        LiveVideoConvert& converter = LiveVideoConvert::instance();
        const bool converting = converter.isConverting(clip);
        guard->setVisible(converting || converter.isBig(clip));
        guard->setToolTip(converting ? QObject::tr("Converting ") + ccp::percentOf(converter.progress())
                                     : QObject::tr("Convert to a smaller size"));
    };
    follow();
    QObject::connect(&LiveVideoConvert::instance(), &LiveVideoConvert::changed, button, follow);
    return button;
}

QCoro::Task<void> ClipConversion::convertClip(int win, QString clip)
{
    QPointer<LiveStudio> screen(&screen_);
    const LiveScene* scene = screen_.state().editScene();
    if (!scene)
        co_return;
    // The copy goes into the box the tile was used on, found again by scene id after the waits.
    const QString sceneId = scene->id;
    auto asking = LiveConvertDialog::pickSize(screen, clip);
    const std::optional<int> height = co_await asking;
    // Leaving the size question without a height ends here, before anything is queued.
    if (!height || !screen)
        co_return;
    // The job is queued before the progress is asked for, because openProgressSoon looks at
    // whether the converter is running.
    auto job = LiveVideoConvert::instance().enqueue(clip, *height);
    ccp::openProgressSoon(screen);
    const std::optional<QString> copy = co_await job;
    if (!screen)
        co_return;
    if (!copy) {
        ccp::toastFailure(*screen);
        co_return;
    }
    // No box pointer is kept across the waits, since scenes and boxes can change meanwhile. The
    // index is checked again too: the scene may have fewer boxes now, or an empty slot there.
    LiveSource* box = nullptr;
    for (LiveScene& s : screen->state().scenes().scenes)
        if (s.id == sceneId && win >= 0 && win < static_cast<int>(s.windows.size()) && s.windows[static_cast<std::size_t>(win)])
            box = &*s.windows[static_cast<std::size_t>(win)];
    if (!box || box->type != LiveSourceType::video)
        co_return;
    bool replaced = false;
    // Each occurrence is replaced: converting a in the list a, b, a gives copy, b, copy.
    for (QString& c : box->clips)
        if (c == clip) {
            c = *copy;
            replaced = true;
        }
    if (box->path && *box->path == clip) {
        box->path = *copy;
        replaced = true;
    }
    // A box with clips keeps its path equal to the first of them; one without clips has only the
    // path handled above.
    if (!box->clips.isEmpty())
        box->path = box->clips.first();
    // The clip was taken out of the box during the conversion, so there is nothing to redraw or
    // save.
    if (!replaced)
        co_return;
    screen->pcLayout().rebuild();
    try {
        // A scene book that can't be encoded is only logged; the changed scene is still pushed and
        // the toast still shown.
        screen->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    auto pushing = screen->pushActiveScene();
    screen->toast(QObject::tr("Video converted to %1p.").arg(*height));
}

// The caller's vector is held by reference across the wait, so it must outlive the task. It is
// written only after the check succeeds; a cancelled check leaves the paths as they were.
QCoro::Task<bool> ClipConversion::askHighRes(std::vector<VideoFileItem>& items)
{
    QStringList paths;
    // Remembers where each video sits among the items, as images aren't checked. For image, video,
    // video it holds 1 and 2, so the first checked path goes back into items[1].
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].isImage) {
            paths << items[i].path;
            kept.push_back(i);
        }
    if (paths.isEmpty())
        co_return true;
    QPointer<LiveStudio> screen(&screen_);
    auto checking = LiveHighRes::check(screen, paths);
    const std::optional<LiveHighRes::Checked> checked = co_await checking;
    if (!checked || !screen)
        co_return false;
    for (std::size_t k = 0; k < kept.size() && k < static_cast<std::size_t>(checked->paths.size()); ++k)
        items[kept[k]].path = checked->paths[static_cast<qsizetype>(k)];
    // This object may be a temporary of the caller's that has gone while the check was
    // open: the jobs are started for the screen, which is known to be alive.
    ClipConversion(*screen).runConvertJobs(checked->conversions);
    co_return true;
}

void ClipConversion::runConvertJobs(const QMap<QString, int>& jobs)
{
    if (jobs.isEmpty())
        return;
    QPointer<LiveStudio> screen(&screen_);
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
        // The lambda captures nothing and takes its data as parameters, which are copied into the
        // coroutine. Captures would live in the lambda object, which is destroyed at the end of
        // this loop pass while the job still waits.
        auto run = [](QPointer<LiveStudio> screen, QString from, int height) -> QCoro::Task<void> {
            auto job = LiveVideoConvert::instance().enqueue(from, height);
            const std::optional<QString> copy = co_await job;
            if (!screen)
                co_return;
            if (!copy) {
                ccp::toastFailure(*screen);
                co_return;
            }
            auto swapping = PlaylistPanels(*screen).swapVideoPath(from, *copy);
            co_await swapping;
            // The swap is a second wait, so the screen has to be checked once more.
            if (screen)
                screen->toast(QObject::tr("Video converted to %1p.").arg(height));
        };
        auto started = run(screen, it.key(), it.value());
    }
    // Asked for once after the loop, so several jobs share one progress dialog.
    ccp::openProgressSoon(screen);
}
