#include "app/widgets/live_hotkey_capture_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/config/live_palette.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/material_icon.h"

LiveHotkeyCaptureDialog::LiveHotkeyCaptureDialog(LiveDialog* frame, std::shared_ptr<std::optional<LiveHotkey>> sink)
    : QWidget(frame)
    , frame_(frame)
    , sink_(std::move(sink))
{
    const LivePalette& pal = LivePalette::of(frame);
    setFocusPolicy(Qt::StrongFocus);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("hotkeyCaptureIcon"));
    icon->setPixmap(MaterialIcon::icon(QStringLiteral("keyboard"), 22, QColor::fromRgba(pal.accent)).pixmap(22));
    auto* text = new QLabel(tr("Press the key to use. Esc to cancel."));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(LiveDeviceForm::css(pal.textSoft)));
    line->addWidget(icon);
    line->addWidget(text, 1);
}

bool LiveHotkeyCaptureDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The window's own shortcuts would fire first otherwise.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Taken before QWidget::event turns Tab and Backtab into focus moves.
        onKey(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            lastRelease_ = {key->key(), key->timestamp()};
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void LiveHotkeyCaptureDialog::onKey(QKeyEvent* key)
{
    if (key->isAutoRepeat() || *sink_)
        return;
    // A held key repeats as a release and a press at one instant; when the toolkit did
    // not join the pair (a busy machine), it is still a repeat, not a new key.
    if (lastRelease_ && lastRelease_->first == key->key() && lastRelease_->second == key->timestamp())
        return;
    if (key->key() == Qt::Key_Escape) {
        frame_->close(std::nullopt);
        return;
    }
    const std::optional<LiveHotkey> hotkey = LiveHotkey::fromEvent(*key);
    if (!hotkey)
        return; // a modifier alone: keep waiting
    *sink_ = hotkey;
    frame_->close(true);
}

void LiveHotkeyCaptureDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // Asked again once drawn: the overlay's own focus handling runs after the show.
    QTimer::singleShot(0, this, [self = QPointer<LiveHotkeyCaptureDialog>(this)] {
        if (self) {
            self->activateWindow();
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

QCoro::Task<std::optional<LiveHotkey>> LiveHotkeyCaptureDialog::capture(QWidget* at)
{
    auto* frame = new LiveDialog(QObject::tr("Press a key"));
    auto pressed = std::make_shared<std::optional<LiveHotkey>>();
    auto* body = new LiveHotkeyCaptureDialog(frame, pressed);
    frame->setContent(body);
    frame->setActions({LiveDialog::quietAction(QObject::tr("Cancel"), [frame] { frame->close(std::nullopt); })});
    frame->setDismissable(false);
    auto running = LiveDialog::run(at, frame);
    const std::optional<QVariant> closed = co_await running;
    if (!closed || !closed->toBool())
        co_return std::nullopt;
    co_return *pressed;
}
