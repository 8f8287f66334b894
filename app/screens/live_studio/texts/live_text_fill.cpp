/*
 * Carries a fill edit from a box's model to its rebuilt picture and the recorded layout step. The
 * edits are small closures over LiveText that do nothing until restyleCells runs them; it changes
 * the models first, then signals, rebuilds and records one step for the whole set. pickPicture
 * joins the same path once its copy is ready. Boxes, screen or stage can go during a wait, so the
 * guards are tested again after it.
 */
#include "app/screens/live_studio/texts/live_text_fill.h"

#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {

// The stage scene as a step that waits remembers it.
struct LiveFillDraft {
    QString sceneId;
    // The same scene id with another epoch counts as a different stage.
    std::uint64_t epoch = 0;
    bool operator==(const LiveFillDraft&) const = default;
};

// No screen or no stage gives the empty draft, and two empty drafts compare equal.
LiveFillDraft liveFillDraftOf(const LiveStudio* screen)
{
    const LiveScene* stage = screen ? screen->state().stageScene() : nullptr;
    return stage ? LiveFillDraft{stage->id, screen->state().loadEpoch} : LiveFillDraft{};
}

} // namespace

// The edit is already in the model when this runs. The first changed() lets views show the new
// values before the build, the second follows once it has finished; an id without a ref ends it
// before either.
QCoro::Task<void> LiveTextFill::fillChanged(LiveTextBoxes& boxes, QString id, bool step)
{
    QPointer<LiveTextBoxes> guard(&boxes);
    LiveTextRenderer* renderer = boxes.renderer();
    if (!renderer)
        co_return;
    const std::optional<LiveTextRef> ref = renderer->refOf(id);
    if (!ref)
        co_return;
    emit boxes.changed();
    auto building = renderer->buildLiveText(*ref);
    co_await building;
    if (!guard || !guard->screen())
        co_return;
    guard->screen()->state().desk.previewSentScene.clear();
    emit guard->changed();
    if (step)
        guard->layoutCheckpoint();
}

QCoro::Task<void> LiveTextFill::restyleCells(LiveTextBoxes& boxes, QStringList ids, Edit edit)
{
    QPointer<LiveTextBoxes> guard(&boxes);
    LiveTextRenderer* renderer = boxes.renderer();
    if (ids.isEmpty() || !renderer || !boxes.screen())
        co_return;
    const LiveFillDraft draft = liveFillDraftOf(boxes.screen());
    // Refs, not LiveText pointers, are kept for the rebuilds, since the waits between them leave
    // time for a box to be removed.
    std::vector<LiveTextRef> refs;
    for (const QString& id : ids) {
        const std::optional<LiveTextRef> ref = renderer->refOf(id);
        LiveText* t = ref ? renderer->find(*ref) : nullptr;
        if (!t)
            continue;
        edit(*t);
        refs.push_back(*ref);
    }
    emit boxes.changed();
    for (const LiveTextRef& ref : refs) {
        auto building = renderer->buildLiveText(ref);
        co_await building;
        // Tested after each build: with three boxes and the stage replaced during the second, the
        // third is not rebuilt and no step is recorded.
        if (!guard || !guard->screen() || liveFillDraftOf(guard->screen()) != draft)
            co_return;
    }
    guard->screen()->state().desk.previewSentScene.clear();
    emit guard->changed();
    guard->layoutCheckpoint();
}

QString LiveTextFill::pictureFit(const LiveText& t)
{
    if (t.fillImageTile)
        return QStringLiteral("tile");
    return t.fillImageContain ? QStringLiteral("fit") : QStringLiteral("cover");
}

// Both flags are written together, so at most one ends up set: "fit" gives tile false and contain
// true. An unknown name clears both, which pictureFit reads back as "cover".
LiveTextFill::Edit LiveTextFill::fitEdit(const QString& fit)
{
    return [fit](LiveText& t) {
        t.fillImageTile = fit == QLatin1String("tile");
        t.fillImageContain = fit == QLatin1String("fit");
    };
}

LiveTextFill::Edit LiveTextFill::colourEdit(std::uint32_t argb)
{
    return [argb](LiveText& t) {
        t.fillMode = QStringLiteral("solid");
        t.fillColor = argb;
        t.fillOpacity = 1;
    };
}

// The start colour goes into fillColor, the field a solid fill uses too, so it replaces an earlier
// solid colour.
LiveTextFill::Edit LiveTextFill::gradientEdit(std::uint32_t start, std::uint32_t end)
{
    return [start, end](LiveText& t) {
        t.fillMode = QStringLiteral("gradient");
        t.fillColor = start;
        t.fillColor2 = end;
        t.fillAngle = 90;
        t.fillOpacity = 1;
    };
}

LiveTextFill::Edit LiveTextFill::noFillEdit()
{
    return [](LiveText& t) { t.fillMode = QStringLiteral("none"); };
}

LiveTextFill::Edit LiveTextFill::removePictureEdit()
{
    return [](LiveText& t) { t.fillImage.reset(); };
}

// Only the "image" mode is changed, to "none"; a solid or gradient box keeps its mode and carries
// the picture alongside.
LiveTextFill::Edit LiveTextFill::pictureEdit(const QString& copy)
{
    return [copy](LiveText& t) {
        if (t.fillMode == QLatin1String("image"))
            t.fillMode = QStringLiteral("none");
        t.fillImage = copy;
    };
}

QString LiveTextFill::dialogPage(const LiveText& t)
{
    return t.fillMode == QLatin1String("gradient") ? QStringLiteral("gradient") : QStringLiteral("color");
}

// The ids and the callback are held by value, so they outlive the dialog that asked. True means
// the copy was passed to restyleCells, which may still stop early.
QCoro::Task<bool> LiveTextFill::pickPicture(LiveTextBoxes& boxes, QStringList ids, std::function<void(bool busy)> busy)
{
    QPointer<LiveTextBoxes> guard(&boxes);
    LiveVariableFeed* feed = boxes.feed();
    if (!feed || !feed->pickMedia)
        co_return false;
    auto picking = feed->pickMedia(true);
    const std::optional<QString> picked = co_await picking;
    if (!guard || !guard->screen() || !picked)
        co_return false;
    if (busy)
        busy(true);
    auto optimizing = guard->feed()->optimizePicture(*picked);
    const std::optional<QString> copy = co_await optimizing;
    // Comes before the guard test, so busy(true) is followed by busy(false) even when the boxes
    // have gone or the copy failed.
    if (busy)
        busy(false);
    if (!guard || !guard->screen())
        co_return false;
    if (!copy) {
        guard->screen()->toast(QObject::tr("This picture cannot be used. Please pick another one."));
        co_return false;
    }
    // The user chose it: it goes on the boxes still there, dialog open or not.
    auto applying = restyleCells(*guard, ids, pictureEdit(*copy));
    co_await applying;
    co_return true;
}
