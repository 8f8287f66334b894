/*
 * Makes and edits sources that capture a monitor or a window, with askCapture as the one way to
 * the dialog. install() hooks pcNewScreenSource into the source picker, while the panel section's
 * button starts pcEditScreen for a box that already exists. An edit writes each dialog change
 * straight into the box and ends by storing either the chosen map or the one kept from the start.
 * Both are coroutines that wait on the dialog, so after the wait they check that this object still
 * exists, and the edit looks its box up again.
 */
#include "app/screens/live_studio/sources/screen_sources.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/dialog_maps.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_screen_capture_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {
namespace screen_sources_parts {

// The second test covers a platform plugin with another name when just a Wayland display is set.
// With DISPLAY set too, as under XWayland, a program on the xcb plugin counts as X.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
           || (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

// Null when the scene is gone, the index is out of range, the box is empty or it holds another
// type of source. The pointer goes into the scene's own list, so look it up afresh after every
// wait instead of keeping it.
LiveSource* captureBox(LiveStudioState& s, const QString& sceneId, int window)
{
    LiveScene* scene = s.sceneById(sceneId);
    if (!scene || window < 0 || window >= static_cast<int>(scene->windows.size()))
        return nullptr;
    auto& box = scene->windows[static_cast<std::size_t>(window)];
    return box && box->type == LiveSourceType::screen ? &*box : nullptr;
}

} // namespace screen_sources_parts
} // namespace

namespace ssp = screen_sources_parts;

ScreenSources::ScreenSources(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveScreenSources"));
    askCapture = [](QWidget* at, Json settings, std::function<void(const Json&)> onChange)
        -> QCoro::Task<std::optional<Json>> {
        // The engine grabs X clients only: a Wayland desktop is not reachable.
        if (ssp::onWayland()) {
            auto telling = LiveDialog::info(at, tr("Screen capture"), tr("Screen capture is not available in a Wayland session."));
            co_await telling;
            co_return std::nullopt;
        }
        // The dialog works on ordered_json, so maps are converted on the way in and out. Without
        // onChange the relay stays empty, because a wrapper around an empty function would throw
        // when called.
        std::function<void(const nlohmann::ordered_json&)> relay;
        if (onChange)
            relay = [onChange](const nlohmann::ordered_json& map) { onChange(dialog_maps::plain(map)); };
        auto asking = showScreenCaptureProperties(at, dialog_maps::ordered(settings), relay);
        const std::optional<nlohmann::ordered_json> chosen = co_await asking;
        if (!chosen)
            co_return std::nullopt;
        co_return dialog_maps::plain(*chosen);
    };
}

ScreenSources* ScreenSources::attach(LiveStudio* screen)
{
    return screen_part::attach<ScreenSources>(screen);
}

ScreenSources* ScreenSources::of(const LiveStudio* screen)
{
    return screen_part::find<ScreenSources>(screen, QStringLiteral("liveScreenSources"));
}

void ScreenSources::install()
{
    // The hook is set once, on the first attach, and only if the picker already exists, so the
    // picker has to be attached before this part. The guarded pointer lets the hook answer "no
    // source" once this part is gone.
    QPointer<ScreenSources> self(this);
    if (SourcePicker* picker = SourcePicker::of(screen_))
        picker->asks.screenSource = [self](bool window) -> QCoro::Task<std::optional<LiveSource>> {
            if (!self)
                co_return std::nullopt;
            auto asking = self->pcNewScreenSource(window);
            co_return co_await asking;
        };
}

Json ScreenSources::defaults(bool window)
{
    return dialog_maps::plain(screenCaptureDefaults(window));
}

QCoro::Task<std::optional<LiveSource>> ScreenSources::pcNewScreenSource(bool window, std::optional<LiveSource> from)
{
    QPointer<ScreenSources> self(this);
    // Only a capture of the same kind lends its settings: a window capture made from a
    // whole-screen box starts from the window defaults.
    const bool sameKind = from && from->type == LiveSourceType::screen && from->screen.is_object()
                          && !from->screen.empty() && from->isWindowCapture() == window;
    // No change callback is passed: the source belongs to no box yet, so there is nothing to
    // update live.
    auto asking = askCapture(screen_, sameKind ? from->screen : defaults(window), {});
    const std::optional<Json> chosen = co_await asking;
    if (!self || !chosen)
        co_return std::nullopt;
    LiveSource source(LiveSourceType::screen);
    source.screen = *chosen;
    source.audioOn = false;
    source.monitorOn = false;
    co_return source;
}

QWidget* ScreenSources::pcScreenSettingsBody(int window, const LiveSource& source, bool program, QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(parent);
    auto* section = new ZqSection(source.isWindowCapture() ? tr("App window") : tr("Entire screen"), parent);
    section->setObjectName(QStringLiteral("pcScreenSection"));
    auto* row = new QWidget(section);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* label = new QLabel(row);
    label->setObjectName(QStringLiteral("pcScreenLabel"));
    label->setTextFormat(Qt::PlainText);
    // The Ignored policy keeps a long label from widening the panel. The text is cut at 180 px,
    // measured after the style is applied so that the final font counts.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ZqText::body(c).applyTo(label);
    label->setText(label->fontMetrics().elidedText(BoxSources::pcScreenLabel(source), Qt::ElideRight, 180));
    line->addWidget(label, 1);
    auto* properties = new ZqButton(tr("Properties"), row);
    properties->setObjectName(QStringLiteral("pcScreenProperties"));
    properties->setIcon(ZqIcon::Glyph::settings);
    properties->setSmall(true);
    QPointer<ScreenSources> self(this);
    QObject::connect(properties, &QAbstractButton::clicked, properties, [self, window, program] {
        if (self)
            runLogged(self->pcEditScreen(window, program), "screen-sources");
    });
    line->addWidget(properties);
    section->addChild(row);
    return section;
}

QCoro::Task<void> ScreenSources::pcEditScreen(int window, bool program)
{
    QPointer<ScreenSources> self(this);
    LiveStudioState& s = screen_->state();
    // The scene is fixed by id here, as another one may be opened for editing while the dialog is
    // up; changes still go to the box it was opened for.
    const QString sceneId = s.editScene() ? s.editScene()->id : QString();
    LiveSource* box = ssp::captureBox(s, sceneId, window);
    if (!box)
        co_return;
    // A copy, not a reference, since live changes overwrite the box. For a window box with an
    // empty map, kept is {} while the dialog starts from defaults(true).
    const Json kept = box->screen.is_object() ? box->screen : Json::object();
    const Json start = kept.empty() ? defaults(box->isWindowCapture()) : kept;
    auto onChange = [self, sceneId, window, program](const Json& map) {
        // A change that finds its box removed or turned into another type is dropped. Otherwise it
        // is stored first, so that the rebuild or push below works with the new map.
        LiveSource* live = self ? ssp::captureBox(self->screen_->state(), sceneId, window) : nullptr;
        if (!live)
            return;
        live->screen = map;
        if (self->screen_->state().desk.studioMode)
            self->screen_->pcLayout().rebuild();
        else if (program)
            runLogged(self->screen_->pushActiveScene(), "screen-sources");
    };
    auto asking = askCapture(screen_, start, onChange);
    const std::optional<Json> chosen = co_await asking;
    if (!self)
        co_return;
    box = ssp::captureBox(screen_->state(), sceneId, window);
    if (!box)
        co_return;
    // A cancelled dialog puts back what the box had (an empty map stays empty), and the
    // final push undoes what the live changes sent.
    box->screen = chosen ? *chosen : kept;
    // Studio mode ends here with layoutChanged() and no push from this method; outside it the
    // scenes are saved and the active scene is pushed.
    if (screen_->state().desk.studioMode) {
        screen_->pcLayout().layoutChanged();
        co_return;
    }
    screen_->pcLayout().rebuild();
    screen_->saveScenes();
    auto pushing = screen_->pushActiveScene();
    co_await pushing;
}
