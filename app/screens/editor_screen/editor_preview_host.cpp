/*
 * Creates the preview control for an editor page, with callbacks that reach back into the page,
 * and links the page's refresh signal to it. The callbacks hold a guarded pointer, so one that
 * runs after the page is gone gives a neutral answer: length 0, not shown, no quality chosen. No
 * resolveGfx callback is set, which leaves the default in force.
 */
#include "app/screens/editor_screen/editor_preview_host.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QVariant>

#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/preview_quality_sheet.h"
#include "app/widgets/navigator.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"

std::unique_ptr<EditorPreviewControl> EditorPreviewHost::makeControl(EditorScreen& screen)
{
    QPointer<EditorScreen> self(&screen);
    EditorPreviewControl::Hooks hooks;
    hooks.stepDuration = [self] { return self ? self->getStepDuration() : 0.0; };
    hooks.shown = [self] { return self && self->mounted(); };
    hooks.rebuild = [self] {
        if (self)
            self->rebuild();
    };
    hooks.logoLocked = [self](const StepData& step) { return self && self->logoLockedForStep(step); };
    hooks.showMessage = [self](const QString& text, int ms) {
        if (self)
            Notice::show(self, text, ms);
    };
    hooks.chooseQuality = [self](int current) -> QCoro::Task<std::optional<int>> {
        if (!self)
            co_return std::nullopt;
        auto choosing = PreviewQualitySheet::choose(self, current);
        co_return co_await choosing;
    };
    hooks.pushPage = [self](QWidget* page) -> QCoro::Task<void> {
        Navigator* nav = self ? Navigator::of(self) : nullptr;
        // The caller hands the page over, so with no navigator to take it the page is deleted
        // here.
        if (!nav) {
            delete page;
            co_return;
        }
        auto showing = nav->pushForResult(page);
        co_await showing;
    };
    auto control = std::make_unique<EditorPreviewControl>(screen.project(), screen.state(), std::move(hooks));
    EditorPreviewControl* raw = control.get();
    // The control is the context object, so the connection ends when it is deleted.
    QObject::connect(&screen, &EditorScreen::previewRefreshRequested, raw, [raw, self](bool silent) {
        runReported(raw->refreshNativeCanvas(std::nullopt, silent), self.data(), "[Preview]");
    });
    return control;
}
