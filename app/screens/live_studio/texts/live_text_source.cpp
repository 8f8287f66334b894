/*
 * Derives the source labels of a text box and copies guests' names or designations into the boxes
 * linked to them. The label helpers only read their arguments, while syncLinkedTexts() writes into
 * the studio state. For each changed text it stores the words first, marks the old picture stale,
 * and then starts a new one by a path that depends on whether the scene is the program.
 */
#include "app/screens/live_studio/texts/live_text_source.h"

#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {

// A QCoro task starts when it is created and runs on after its Task object is gone, so letting it
// drop here starts the work without waiting.
void liveSourceFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Both arguments are taken by value because the coroutine outlives the loop that starts it. The
// boxes and screen are checked again after the wait, since either may be gone by then.
QCoro::Task<void> liveSourceRebuild(QPointer<LiveTextBoxes> boxes, LiveTextRef ref)
{
    if (!boxes || !boxes->renderer())
        co_return;
    auto building = boxes->renderer()->buildLiveText(ref);
    co_await building;
    if (!boxes || !boxes->screen())
        co_return;
    // Emptied before changed() goes out, so listeners already find it empty.
    boxes->screen()->state().desk.previewSentScene.clear();
    emit boxes->changed();
}

} // namespace

QString LiveTextSource::mode(const LiveText& t)
{
    if (t.linkWin)
        return QStringLiteral("box");
    return t.variable ? QStringLiteral("var") : QStringLiteral("none");
}

QStringList LiveTextSource::lineMenu(const LiveVariable& variable)
{
    QStringList out{QStringLiteral("All lines")};
    const int lines = std::max<int>(1, int(variable.values.size()));
    for (int i = 0; i < lines; ++i) {
        const QString value = variable.values.value(i).trimmed();
        out << (value.isEmpty() ? QStringLiteral("Line %1").arg(i + 1) : QStringLiteral("Line %1 · %2").arg(i + 1).arg(value));
    }
    return out;
}

QString LiveTextSource::lineTitle(const LiveText& t)
{
    return t.varIndex ? QStringLiteral("Line %1").arg(*t.varIndex + 1) : QStringLiteral("All lines");
}

QString LiveTextSource::designation(const QString& typed)
{
    // The second trim removes a space the cut may leave at the end: 59 letters, a space and
    // another word are cut to 60 characters, then stored as 59.
    return typed.trimmed().left(kDesignationChars).trimmed();
}

QStringList LiveTextSource::syncLinkedTexts(LiveTextBoxes& boxes, const GuestInBox& guestInBox,
                                            const std::optional<QString>& forceId)
{
    QStringList changed;
    LiveStudio* screen = boxes.screen();
    LiveTextRenderer* renderer = boxes.renderer();
    if (!screen || !renderer || !screen->state().studioPc())
        return changed;
    LiveStudioState& s = screen->state();
    const StudioSelection sel = s.selection();
    std::vector<int> scenes;
    if (sel.stageValid)
        scenes.push_back(sel.stageIdx);
    // A scene that is both stage and program goes in once, so its texts are not handled twice; it
    // then takes the program path below.
    if (sel.activeValid && (scenes.empty() || scenes.front() != s.scenes().active))
        scenes.push_back(s.scenes().active);
    for (const int index : scenes) {
        LiveScene& scene = s.scenes().scenes[std::size_t(index)];
        const bool program = index == s.scenes().active;
        for (LiveText& t : scene.texts) {
            if (!t.linkWin)
                continue;
            const std::optional<LiveTextGuest> guest = guestInBox ? guestInBox(scene, *t.linkWin) : std::nullopt;
            QString value;
            if (guest)
                value = (t.linkField == QLatin1String("designation") ? guest->designation : guest->name).trimmed();
            if (t.id != forceId.value_or(QString()) && t.items.join(QLatin1Char('\n')).trimmed() == value)
                continue;
            // Replaces all earlier lines by a single item, also when the value is empty.
            t.items = QStringList{value};
            renderer->textPanelStale(t.id);
            changed << t.id;
            if (program)
                renderer->scheduleLiveTextRender(t.id, 0);
            else
                liveSourceFire(liveSourceRebuild(&boxes, LiveTextRef{s.projectId, s.portrait(), scene.id, t.id}));
        }
    }
    return changed;
}
