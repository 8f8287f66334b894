/*
 * Turns a drop at a canvas point into a box index and gives that box its new source through
 * callbacks the layout holds. A media file or guest goes through dropOnCanvas, which needs a draft
 * scene, looks for a box under the pointer and asks the user when there is none; dropOnBox then
 * checks the source and sets it. A tool takes a shorter way: dropTool picks an empty box if it
 * finds one and leaves the rest to runTool. Nothing is remembered between drops.
 */
#include "app/screens/live_studio/canvas/pc_drops.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/video_call_service.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_dialog.h"

#include <QFileInfo>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>

std::optional<int> PcDrops::boxUnder(const LiveScene& scene, bool portrait, QPointF at, double W, double H)
{
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(W > 0) || !(H > 0))
        return std::nullopt;
    // Half-open, so two boxes that touch never both claim the seam.
    const std::vector<int> under = PcWindowBoxes::boxesUnder(scene, portrait, at, W, H, false);
    return under.empty() ? std::nullopt : std::optional<int>(under.front());
}

QCoro::Task<void> PcDrops::dropOnCanvas(PcLayout& layout, PcDrop drop, QPointF at, double W, double H,
                                        QPointer<QWidget> asker)
{
    // Without a draft the drop only opens layout mode; it is not kept, so the user has to drop
    // again.
    LiveScene* scene = layout.draft();
    if (!scene) {
        layout.enterLayoutMode();
        co_return;
    }
    if (const std::optional<int> box = boxUnder(*scene, layout.state().portrait(), at, W, H)) {
        dropOnBox(layout, *box, drop);
        layout.layoutChanged();
        co_return;
    }
    if (!asker)
        co_return;
    const QString what = drop.guest() ? QObject::tr("This guest") : drop.video ? QObject::tr("This video")
                                                                                : QObject::tr("This picture");
    LiveDialog::ConfirmOptions options;
    options.icon = ZqIcon(ZqIcon::Glyph::add);
    // Adding is not a destructive choice: the accent, not the warning red.
    options.confirmColor = ZqColors::of(asker).accent;
    // The ticket is taken before the wait, so it stands for the scene the question was about.
    // After co_await the layout reference may dangle, so the code goes on through alive alone;
    // drop is a by-value parameter and lives in the coroutine frame.
    const PcEditTicket ticket = layout.editTicket();
    QPointer<PcLayout> alive(&layout);
    auto asking = LiveDialog::confirm(asker, QObject::tr("Add as a source?"),
                                      what + QObject::tr(" will be added to this scene as a new source."),
                                      QObject::tr("OK"), options);
    const bool yes = co_await asking;
    // Another scene on the Preview, an undo or a load meanwhile: the answer is for a scene
    // no longer on the canvas.
    if (!yes || !alive || !alive->stillSameDraft(ticket))
        co_return;
    const std::optional<int> index = alive->newSourceBox();
    if (!index)
        co_return;
    dropOnBox(*alive, *index, drop);
    alive->dropPendingBox();
}

void PcDrops::dropOnBox(PcLayout& layout, int index, const PcDrop& drop)
{
    LiveScene* scene = layout.editScene();
    const auto& setSource = layout.setWindowSource;
    if (!scene || !setSource || index < 0 || index >= static_cast<int>(scene->windows.size()))
        return;
    layout.touchedPreview();
    std::optional<LiveSource> next;
    if (drop.guest()) {
        VideoCallService& calls = VideoCallService::instance();
        if (std::none_of(calls.guests.begin(), calls.guests.end(), [&](const VcGuest& g) { return g.slot == drop.path; }))
            return;
        // A guest is shown in one box at a time.
        for (int j = 0; j < static_cast<int>(scene->windows.size()); ++j) {
            const std::optional<LiveSource>& other = scene->windows[static_cast<std::size_t>(j)];
            if (j == index || !other || other->type != LiveSourceType::guest)
                continue;
            // The stored path may be an invite or already a slot: if guestByInvite finds a guest,
            // that guest's slot is compared, else the path itself.
            const QString path = other->path.value_or(QString());
            const VcGuest* shown = calls.guestByInvite(path);
            if ((shown ? shown->slot : path) != drop.path)
                continue;
            setSource(j, std::nullopt);
            // setSource is a callback that may change the edited scene, so the pointer is fetched
            // again before the loop reads its windows.
            scene = layout.editScene();
            if (!scene)
                return;
        }
        next.emplace(LiveSourceType::guest, drop.path);
        next->audioOn = true;
    } else {
        // Both file checks come before setSource, so a refused file leaves the box with the source
        // it had.
        if (!QFileInfo::exists(drop.path)) {
            layout.screen().toast(QObject::tr("This file is no longer on this PC."));
            return;
        }
        if (drop.video && scene->videoCount(index) >= kMaxLiveVideosPerScene) {
            layout.screen().toast(QObject::tr("This scene already has %1 videos.").arg(kMaxLiveVideosPerScene));
            return;
        }
        next.emplace(drop.video ? LiveSourceType::video : LiveSourceType::image, drop.path);
    }
    setSource(index, std::move(next));
}

bool PcDrops::fillsBox(const QString& kind)
{
    // Compared exactly, case included. The array size has to match the list: a larger number would
    // leave null entries at the end.
    static const std::array<const char*, 13> kinds = {"media",   "camera",  "screen",  "window", "web",
                                                      "preset",  "video",   "image",   "network", "capture",
                                                      "dynamic", "ipcam",   "studio"};
    return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return kind == QLatin1String(k); });
}

void PcDrops::dropTool(PcLayout& layout, const QString& kind, QPointF at, double W, double H)
{
    std::optional<int> into;
    const LiveScene* scene = layout.draft();
    if (scene && W > 0 && H > 0 && fillsBox(kind)) {
        for (int index : PcWindowBoxes::boxesAt(*scene, layout.state().portrait(), at, W, H)) {
            // An index past the end of windows is skipped, not taken for an empty box. With boxes
            // 2 and 0 under the pointer, in that order, and only window 0 empty, the tool goes
            // into 0.
            if (index < static_cast<int>(scene->windows.size()) && !scene->windows[static_cast<std::size_t>(index)]) {
                into = index;
                break;
            }
        }
    }
    // The tool runs even without a draft or an empty box; into is then nullopt.
    if (layout.runTool)
        layout.runTool(kind, into);
}
