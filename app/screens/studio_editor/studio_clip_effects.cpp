/*
 * Connects the effect and watermark tools of the clip editor to their editors, timeline lanes and
 * preview overlays. A toolbar id enters through triggerTool, which either runs an action at once
 * or passes the id to toggleTool; popupFor builds the control for such an id. Controls write
 * through the effect or watermark editor rather than into the model directly. toggleTool and
 * closeTool are hooks that may be empty, and are tested before each direct call.
 */
#include "app/screens/studio_editor/studio_clip_effects.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/screens/studio_editor/eff_choice_row.h"
#include "app/screens/studio_editor/eff_color_control.h"
#include "app/screens/studio_editor/popup_slider.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_effect_lane.h"
#include "app/screens/studio_editor/studio_effect_overlay.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_watermark_editor.h"
#include "app/screens/studio_editor/studio_watermark_lane.h"
#include "app/screens/studio_editor/studio_watermark_overlay.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"
#include "app/screens/watermark_builder_screen.h"
#include "app/widgets/notice.h"

namespace {

// A titled popup around one control, with the close arrow of the other tool popups.
QWidget* clipPopupShell(const QString& id, const QString& title, QWidget* control, QWidget* parent,
                        const std::function<void()>& close)
{
    // The object name has to match the selector in the style sheet below, which keeps the dark
    // background on the shell and off its children.
    auto* shell = new QWidget(parent);
    shell->setObjectName(QStringLiteral("popup_") + id);
    shell->setAttribute(Qt::WA_StyledBackground);
    shell->setStyleSheet(QStringLiteral("QWidget#popup_%1{background:#202020;border-radius:12px;} QLabel{color:white;}").arg(id));
    auto* row = new QHBoxLayout(shell);
    row->setContentsMargins(12, 8, 8, 8);
    auto* name = new QLabel(title, shell);
    name->setFixedWidth(56);
    row->addWidget(name);
    // The control arrives without a parent; from here on it is deleted together with the shell.
    control->setParent(shell);
    row->addWidget(control, 1, Qt::AlignVCenter); // a one-row pill strip stands level with the title
    auto* closeButton = new QToolButton(shell);
    closeButton->setText(QStringLiteral("⌄"));
    closeButton->setToolTip(QStringLiteral("Close"));
    closeButton->setAutoRaise(true);
    closeButton->setStyleSheet(QStringLiteral("color:white;font-size:16px;"));
    row->addWidget(closeButton);
    // The hook is copied into the lambda, so it stays valid after this function has returned.
    QObject::connect(closeButton, &QToolButton::clicked, shell, [close] {
        if (close)
            close();
    });
    return shell;
}

} // namespace

StudioClipEffects::StudioClipEffects(StudioEditorController& controller, StudioPreviewBox* preview,
                                     StudioTimelineView* timeline, QWidget* host)
    : QObject(host)
    , c_(controller)
    , host_(host)
    , wm_(std::make_unique<StudioWatermarkEditor>(controller.model()))
{
    TrackingEffectEditor& eff = c_.effect();
    eff.onToast = [this](const QString& text) { Notice::show(host_, text, 2000); };
    // closeTool is looked up when the tool closes, not now, so the owner can set it after
    // construction.
    eff.onCloseTool = [this] {
        if (closeTool)
            closeTool();
    };
    // Watermark edits are announced through the controller's own signal, so its listeners hear of
    // them like other changes.
    wm_->onChanged = [this] { emit c_.changed(); };
    wm_->onCloseTool = eff.onCloseTool;
    wm_->onOpenBuilder = [this] {
        // A QCoro task starts at once and runs on after its handle is dropped, so nobody has to
        // wait for it here. openBuilder checks for itself whether this object still exists.
        auto t = openBuilder();
        Q_UNUSED(t);
    };
    // Done once for the starting state; the hook below repeats it after each restore.
    wm_->loadPngDims();
    // The controller is not owned here and may call the hook after this object is gone, when the
    // guarded pointer reads null.
    c_.onRestored = [self = QPointer<StudioClipEffects>(this)] {
        if (self)
            self->wm_->loadPngDims();
    };

    effectLane_ = new StudioEffectLane(c_, timeline);
    wmLane_ = new StudioWatermarkLane(c_.model(), timeline);
    wmLane_->onTap = [this] { wm_->toggleMode(); };
    timeline->setLaneWidgets(effectLane_, wmLane_);
    wmOverlay_ = new StudioWatermarkOverlay(c_.model(), *wm_, preview);
    effectOverlay_ = new StudioEffectOverlay(c_, preview);
}

// Defined here, where StudioWatermarkEditor is a complete type, as deleting wm_ requires.
StudioClipEffects::~StudioClipEffects() = default;

void StudioClipEffects::refresh()
{
    effectLane_->update();
    wmLane_->update();
    wmOverlay_->refresh();
    effectOverlay_->refresh();
}

// True means the id belongs to these tools, even when a hook is empty and nothing happened; false
// tells the caller that the id is unknown here.
bool StudioClipEffects::triggerTool(const QString& id)
{
    // Each id in this list needs a branch in effectPopup or watermarkPopup. One without a branch
    // would be reported as handled here, yet popupFor would return null for it.
    static const QStringList popups{QStringLiteral("eff_type"),   QStringLiteral("eff_shape"),  QStringLiteral("eff_strength"),
                                    QStringLiteral("eff_border"), QStringLiteral("eff_rotate"), QStringLiteral("eff_color"),
                                    QStringLiteral("wm_size"),    QStringLiteral("wm_opacity"), QStringLiteral("wm_scroll"),
                                    QStringLiteral("wm_speed")};
    if (popups.contains(id)) {
        if (toggleTool)
            toggleTool(id);
        return true;
    }
    TrackingEffectEditor& eff = c_.effect();
    const auto closing = [this] {
        if (closeTool)
            closeTool();
    };
    if (id == QStringLiteral("blur")) {
        eff.toggleEffectMode();
    } else if (id == QStringLiteral("eff_split")) {
        // Split, delete and remove close the open popup first, because its control was filled from
        // the state that is about to change. Clearing the keys leaves it open.
        closing();
        eff.splitEffect();
    } else if (id == QStringLiteral("eff_delete")) {
        closing();
        eff.deleteEffectSection();
    } else if (id == QStringLiteral("eff_clear")) {
        eff.clearKeys();
    } else if (id == QStringLiteral("eff_remove")) {
        closing();
        eff.removeEffect();
    } else if (id == QStringLiteral("wm_make")) {
        closing();
        auto t = openBuilder();
        Q_UNUSED(t);
    } else if (id == QStringLiteral("wm_remove")) {
        closing();
        wm_->remove();
    } else {
        return false;
    }
    return true;
}

// The prefix alone picks the builder, and an id that the builder does not know gives null, so
// callers must be ready for that.
QWidget* StudioClipEffects::popupFor(const QString& id, QWidget* parent)
{
    if (id.startsWith(QStringLiteral("eff_")))
        return effectPopup(id, parent);
    if (id.startsWith(QStringLiteral("wm_")))
        return watermarkPopup(id, parent);
    return nullptr;
}

QWidget* StudioClipEffects::effectPopup(const QString& id, QWidget* parent)
{
    StudioEditorModel& m = c_.model();
    TrackingEffectEditor& eff = c_.effect();
    // The apply function also receives the slider, so that a tool can write a corrected value back
    // into it, as the rotation does.
    const auto slider = [&](const QString& title, double value, double min, double max, const QString& suffix, int decimals,
                            std::function<void(PopupSlider*, double)> apply) {
        auto* s = new PopupSlider(title, value, min, max, parent, suffix, decimals);
        s->setObjectName(QStringLiteral("popup_") + id);
        // The slider may hold a pointer to itself here, since the callback is its own member and
        // goes away with it.
        s->onChanged = [s, apply](double v) { apply(s, v); };
        // Copies the hook as it is now: a closeTool set after the popup was built does not reach
        // this slider.
        s->onClose = closeTool;
        return s;
    };
    if (id == QStringLiteral("eff_type") || id == QStringLiteral("eff_shape")) {
        const bool type = id == QStringLiteral("eff_type");
        const EffChoiceRow::Options options =
            type ? EffChoiceRow::Options{{QStringLiteral("blur"), QStringLiteral("Blur")},
                                         {QStringLiteral("pixelate"), QStringLiteral("Pixelate")},
                                         {QStringLiteral("circle"), QStringLiteral("Border")}}
                 : EffChoiceRow::Options{{QStringLiteral("rect"), QStringLiteral("Rect")},
                                         {QStringLiteral("round"), QStringLiteral("Round")}};
        auto* row = new EffChoiceRow(options, type ? m.trackingType : m.trackingShape);
        // A choice is complete with one click, so the popup closes after it; the sliders stay open
        // while the value is being tuned.
        row->onSelect = [this, type](const QString& value) {
            TrackingEffectEditor& e = c_.effect();
            type ? e.setType(value) : e.setShape(value);
            if (closeTool)
                closeTool();
        };
        return clipPopupShell(id, type ? QStringLiteral("Effect") : QStringLiteral("Shape"), row, parent, closeTool);
    }
    // The same stored strength serves both looks, so only the title changes with the type.
    if (id == QStringLiteral("eff_strength"))
        return slider(m.trackingType == QStringLiteral("pixelate") ? QStringLiteral("Block") : QStringLiteral("Strength"),
                      m.blurStrength, 1, 60, {}, 2, [&eff](PopupSlider*, double v) { eff.setStrength(v); });
    if (id == QStringLiteral("eff_border"))
        return slider(QStringLiteral("Width"), m.borderWidth, 1, 10, {}, 2,
                      [&eff](PopupSlider*, double v) { eff.setBorderWidth(v); });
    if (id == QStringLiteral("eff_rotate"))
        return slider(QStringLiteral("Rotate"), m.trackingRotation, -180, 180, QStringLiteral("°"), 0,
                      [&eff, &m](PopupSlider* s, double v) {
                          // The editor may store another angle than the one asked for, so the
                          // slider is set again from the model. setValue blocks the slider's
                          // signals, so this does not loop. eff and m refer to objects reached
                          // through the controller, not to locals, and so outlive this call.
                          eff.setRotation(v);
                          s->setValue(m.trackingRotation);
                      });
    if (id == QStringLiteral("eff_color")) {
        auto* colours = new EffColorControl(m.borderColor);
        colours->onPick = [&eff](std::uint32_t argb) { eff.setBorderColor(argb); };
        return clipPopupShell(id, QStringLiteral("Color"), colours, parent, closeTool);
    }
    return nullptr;
}

QWidget* StudioClipEffects::watermarkPopup(const QString& id, QWidget* parent)
{
    StudioWatermarkEditor& wm = *wm_;
    const auto slider = [&](const QString& title, double value, double min, double max,
                            std::function<void(double)> apply) {
        // Uses the slider's defaults, two decimals and no suffix.
        auto* s = new PopupSlider(title, value, min, max, parent);
        s->setObjectName(QStringLiteral("popup_") + id);
        s->onChanged = std::move(apply);
        s->onClose = closeTool;
        return s;
    };
    if (id == QStringLiteral("wm_size"))
        return slider(QStringLiteral("Size"), wm.num("scale", 0.25), 0.05, 1.0, [&wm](double v) { wm.setDispScale(v); });
    if (id == QStringLiteral("wm_opacity"))
        return slider(QStringLiteral("Opacity"), wm.num("opacity", 1.0), 0.1, 1.0, [&wm](double v) { wm.set("opacity", v); });
    if (id == QStringLiteral("wm_speed"))
        return slider(QStringLiteral("Speed"), wm.num("scrollSpeed", 50), 10, 200,
                      [&wm](double v) { wm.set("scrollSpeed", v); });
    if (id == QStringLiteral("wm_scroll")) {
        auto* row = new EffChoiceRow({{QStringLiteral("fixed"), QStringLiteral("Fixed")},
                                      {QStringLiteral("scroll"), QStringLiteral("Scrolling")}},
                                     wm.scrolling() ? QStringLiteral("scroll") : QStringLiteral("fixed"));
        // Goes through wm_ and not the local reference, and reads closeTool only when a choice is
        // made.
        row->onSelect = [this](const QString& value) {
            // The motion is stored as a number, 1 for scrolling and 0 for fixed.
            wm_->set("behavior", value == QStringLiteral("scroll") ? 1 : 0);
            if (closeTool)
                closeTool();
        };
        return clipPopupShell(id, QStringLiteral("Motion"), row, parent, closeTool);
    }
    return nullptr;
}

QCoro::Task<void> StudioClipEffects::openBuilder()
{
    // A second request while the builder is open ends here, so two builders cannot both write
    // their result.
    if (builderOpen_)
        co_return;
    if (closeTool)
        closeTool();
    // Set before the first suspension; later, another click could slip in between.
    builderOpen_ = true;
    // The editor may be closed while the builder is still open. The guarded pointer lives in the
    // coroutine, so it can be tested even when this object is gone.
    QPointer<StudioClipEffects> self(this);
    const StudioEditorModel& m = c_.model();
    auto run = WatermarkBuilderScreen::open(host_, m.canvasW, m.canvasH, wm_->builderInput());
    const std::optional<Json> result = co_await run;
    // No member may be touched between the wait above and this test, not even builderOpen_.
    if (!self)
        co_return;
    // Cleared whether or not there is a result, so that the builder can be opened again after a
    // cancel.
    builderOpen_ = false;
    // Without a result the present watermark stays as it was.
    if (result)
        wm_->applyBuilderResult(*result);
}
