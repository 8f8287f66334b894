/*
 * Keeps the floating script panel in step with the switch and the stored script. Each change of
 * the switch, and each script stored from the sheet, ends in refresh(), which reads the setting
 * asynchronously and then shows, updates or hides the panel. A generation number lets only the
 * newest reading act. While the panel is up, a timer and the studio's change signal both feed it
 * the on-air state.
 */
#include "app/screens/live_studio/teleprompter/studio_teleprompter.h"

#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/settings_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/script_sheet.h"
#include "app/widgets/teleprompter_overlay.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

namespace {

// Going on air is noticed within this time even when no studio change is announced.
constexpr int kStudioTpAirWatchMs = 250;

} // namespace

StudioTeleprompter::StudioTeleprompter(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    setObjectName(QStringLiteral("studioTeleprompter"));
    airWatch_ = new QTimer(this);
    airWatch_->setInterval(kStudioTpAirWatchMs);
    connect(airWatch_, &QTimer::timeout, this, &StudioTeleprompter::followAir);
    connect(screen, &LiveStudio::studioChanged, this, &StudioTeleprompter::followAir);
    // The default action can be replaced by assigning editScript, and show() looks it up at the
    // press, so a later assignment also reaches a panel that is already open.
    editScript = [this] { editInSheet(); };
}

void StudioTeleprompter::editInSheet()
{
    // The guard is a parameter and not a capture: parameters are kept in the coroutine's frame,
    // while captures live in the lambda object, which is gone once editInSheet() returns at the
    // first wait.
    auto editing = [](QPointer<StudioTeleprompter> self) -> QCoro::Task<void> {
        auto stored = SettingsService::getTeleprompterScript();
        const QString script = co_await stored;
        // The studio may have been closed while the setting was being read, and the sheet needs it
        // as its parent.
        if (!self || !self->screen_)
            co_return;
        auto asking = ScriptSheet::open(self->screen_, script, !script.trimmed().isEmpty());
        const std::optional<QString> answer = co_await asking;
        if (!answer)
            co_return;
        // There is no check of self before this step, so an answer given in the sheet is stored
        // even if this object has gone meanwhile; only the redraw needs it.
        auto saving = SettingsService::setTeleprompterScript(*answer);
        co_await saving;
        if (self)
            self->refresh();
    };
    runLogged(editing(QPointer<StudioTeleprompter>(this)), "Teleprompter");
}

StudioTeleprompter* StudioTeleprompter::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (StudioTeleprompter* existing = of(screen))
        return existing;
    return new StudioTeleprompter(screen);
}

StudioTeleprompter* StudioTeleprompter::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<StudioTeleprompter*>(QStringLiteral("studioTeleprompter"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

TeleprompterOverlay* StudioTeleprompter::overlay() const
{
    return static_cast<TeleprompterOverlay*>(overlay_.data());
}

void StudioTeleprompter::setOn(bool on)
{
    // Nothing is shown here directly: the script has to be read first, so overlay() can still be
    // null right after switching on.
    on_ = on;
    refresh();
}

void StudioTeleprompter::refresh()
{
    const int generation = ++generation_;
    QPointer<StudioTeleprompter> self(this);
    auto reading = [](QPointer<StudioTeleprompter> self, int generation) -> QCoro::Task<void> {
        auto script = SettingsService::getTeleprompterScript();
        const QString text = co_await script;
        // Only the newest reading decides: a slower older one must not bring a closed panel back.
        if (!self || generation != self->generation_)
            co_return;
        // The switch is read after the wait, so a change made during the reading counts. A script
        // of spaces or line breaks is treated as no script.
        if (self->on_ && !text.trimmed().isEmpty())
            self->show(text);
        else
            self->hide();
    };
    runLogged(reading(self, generation), "Teleprompter");
}

void StudioTeleprompter::show(const QString& script)
{
    // An open panel only gets the new words and is not built again, so there is at most one at a
    // time.
    if (TeleprompterOverlay* shown = overlay()) {
        shown->setScript(script);
        return;
    }
    QWidget* area = screen_->deskFrame() ? screen_->deskFrame()->deskWidget() : static_cast<QWidget*>(screen_.data());
    auto* panel = new TeleprompterOverlay(script, screen_->state().onAir, area);
    QPointer<StudioTeleprompter> self(this);
    panel->onClose = [self] {
        if (self)
            self->setOn(false);
    };
    panel->onEdit = [self] {
        if (self && self->editScript)
            self->editScript();
    };
    overlay_ = panel;
    airWatch_->start();
}

void StudioTeleprompter::hide()
{
    airWatch_->stop();
    if (QObject* panel = overlay_.data()) {
        // Cleared before the deletion, which waits for the event loop, so overlay() reports no
        // panel at once and a show() in between builds a new one.
        overlay_ = nullptr;
        static_cast<QWidget*>(panel)->hide();
        panel->deleteLater();
    }
}

void StudioTeleprompter::followAir()
{
    // Both the timer and the studio signal land here; without a panel or a studio the call does
    // nothing.
    if (TeleprompterOverlay* panel = overlay(); panel && screen_)
        panel->setOnAir(screen_->state().onAir);
}
