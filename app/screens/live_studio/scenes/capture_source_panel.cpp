/*
 * Shows which capture card or screen source the selected box uses and edits its settings through a
 * dialog. `build` draws the section and its button, which starts `openProperties`. While the
 * dialog is open the scenes may change, so that coroutine remembers the box by scene id, index and
 * type and looks the source up again before each write. Applied settings go into the source at
 * once; the dialog's result then decides between the new settings and the earlier ones, and only
 * then are the scenes saved.
 */
#include "app/screens/live_studio/scenes/capture_source_panel.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_decklink_properties_dialog.h"
#include "app/widgets/live_screen_capture_dialog.h"

#include "app/utils/logged_task.h"

#include <qcoro/qcorotask.h>

#include <QVBoxLayout>

namespace {
namespace capture_source_panel_parts {

// A missing key and a value that is not a string both give the empty text, which `build` shows as
// "Not chosen yet".
QString text(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Where the edited box is: its scene and index, checked again after every wait.
struct BoxAt {
    QString sceneId;
    // The default of -1 fails the range check in `sourceAt`, so an unfilled BoxAt finds nothing.
    int box = -1;
    LiveSourceType type = LiveSourceType::camera;
};

// Null when the scene is gone, the index no longer fits, the box is empty or it now holds another
// type of source. The type check keeps capture card settings from being written into, say, a
// camera that took the same place.
LiveSource* sourceAt(LiveStudio& screen, const BoxAt& at)
{
    LiveScene* scene = screen.state().sceneById(at.sceneId);
    if (!scene || at.box < 0 || at.box >= int(scene->windows.size()) || !scene->windows[std::size_t(at.box)])
        return nullptr;
    LiveSource* source = &*scene->windows[std::size_t(at.box)];
    return source->type == at.type ? source : nullptr;
}

} // namespace capture_source_panel_parts
} // namespace

namespace csp = capture_source_panel_parts;

CaptureSourcePanel::CaptureSourcePanel(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("captureSourcePanel"));
    refresh();
}

// The edited scene is only offered as const, so it is fetched again by id to get a source that can
// be changed. Use the pointer at once and do not keep it across a wait.
LiveSource* CaptureSourcePanel::selectedSource(LiveStudio& screen)
{
    LiveStudioState& s = screen.state();
    const LiveScene* edited = s.editScene();
    if (!edited || !s.selWindow)
        return nullptr;
    LiveScene* scene = s.sceneById(edited->id);
    const int box = *s.selWindow;
    if (!scene || box < 0 || box >= int(scene->windows.size()) || !scene->windows[std::size_t(box)])
        return nullptr;
    return &*scene->windows[std::size_t(box)];
}

// Made of the type and both settings maps, so a new device or any changed setting gives a
// different key. "-" stands for no selected source.
QString CaptureSourcePanel::key() const
{
    const LiveSource* source = selectedSource(screen_);
    if (!source)
        return QStringLiteral("-");
    return QString::number(int(source->type)) + QString::fromStdString(source->deckLink.dump())
           + QString::fromStdString(source->screen.dump());
}

void CaptureSourcePanel::build(QWidget* content, QVBoxLayout* column)
{
    const LiveSource* source = selectedSource(screen_);
    const bool card = source && source->type == LiveSourceType::decklink;
    const bool capture = source && source->type == LiveSourceType::screen;
    // With no selection, or a source of another type, the panel stays empty.
    if (!card && !capture)
        return;
    auto* section = new ZqSection(card ? tr("Capture card") : tr("Screen capture"), content);
    QString name;
    if (card)
        name = csp::text(source->deckLink, "dlDeviceName");
    else
        name = csp::text(source->screen, "scName");
    auto* tile = new ZqTile(name.isEmpty() ? tr("Not chosen yet") : name, section);
    tile->setObjectName(QStringLiteral("captureSourceName"));
    tile->setIcon(card ? ZqIcon::Glyph::camera : ZqIcon::Glyph::image);
    tile->setTappable(false);
    section->addChild(tile);
    auto* properties = new ZqButton(tr("Properties"), section);
    properties->setObjectName(QStringLiteral("captureSourceProperties"));
    properties->setIcon(ZqIcon::Glyph::settings);
    // The click hands over only this guarded pointer, never the panel, so the dialog can outlive
    // the panel that opened it.
    QPointer<LiveStudio> screen(&screen_);
    connect(properties, &QAbstractButton::clicked, this, [screen] { runLogged(openProperties(screen), "CaptureSource"); });
    section->addChild(properties);
    column->addWidget(section);
    column->addStretch(1);
}

QCoro::Task<void> CaptureSourcePanel::openProperties(QPointer<LiveStudio> screen)
{
    if (!screen)
        co_return;
    LiveSource* source = selectedSource(*screen);
    if (!source || (source->type != LiveSourceType::decklink && source->type != LiveSourceType::screen))
        co_return;
    // Both dereferences rely on the check above: `selectedSource` returns a source only when there
    // is an edited scene and a selected box.
    const csp::BoxAt at{screen->state().editScene()->id, *screen->state().selWindow, source->type};
    const bool card = source->type == LiveSourceType::decklink;
    const Json before = card ? source->deckLink : source->screen;
    // Settings never filled in start from the defaults, but `before` keeps them as they were, so
    // giving up restores the unset state and not the defaults.
    Json start = before;
    if (!start.is_object() || start.empty())
        start = card ? deckLinkDefaults() : screenCaptureDefaults(source->isWindowCapture());
    // Each applied map reaches the source at once; the picture follows while on air.
    auto store = [screen, at, card](const Json& map) {
        if (!screen)
            return;
        // Runs on each apply, possibly long after the dialog opened, hence the fresh lookup. If
        // the box is gone, the map is dropped.
        LiveSource* s = csp::sourceAt(*screen, at);
        if (!s)
            return;
        (card ? s->deckLink : s->screen) = map;
        emit screen->studioChanged();
        // Only an edit to the active scene has to be pushed; editing another one must not disturb
        // the running picture. Nothing is saved yet, since these settings may still be taken back.
        const LiveScene* program = screen->state().activeScene();
        if (program && program->id == at.sceneId)
            runLogged(screen->pushActiveScene(), "CaptureSource");
    };
    std::optional<Json> result;
    if (card) {
        auto showing = showDeckLinkProperties(screen, start, store);
        result = co_await showing;
    } else {
        auto showing = showScreenCaptureProperties(screen, start, store);
        result = co_await showing;
    }
    // The studio may have been closed during the wait, so the pointer is tested again before any
    // use.
    if (!screen)
        co_return;
    // Without a result, `before` is written back, which undoes whatever was applied meanwhile.
    // With one, the result replaces the last applied map.
    LiveSource* s = csp::sourceAt(*screen, at);
    if (!s)
        co_return;
    (card ? s->deckLink : s->screen) = result ? *result : before;
    emit screen->studioChanged();
    screen->saveScenes();
    runLogged(screen->pushActiveScene(), "CaptureSource");
}
