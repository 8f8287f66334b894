/*
 * Shows one hotkey on a button, records a new one on a click and reports changes to its owner.
 * Neither capture nor removal changes the stored key: both only call the change callback, and the
 * field shows the new state once the owner calls setHotkey(). A captured key passes the conflict
 * check before it is reported.
 */
#include "app/widgets/live_hotkey_field.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include "app/config/live_palette.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_hotkey_capture_dialog.h"
#include "app/widgets/material_icon.h"

namespace {

// Takes only red, green and blue from the packed colour; its own alpha is replaced by the given
// one.
QString fieldRgba(quint32 argb, double alpha)
{
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace

LiveHotkeyField::LiveHotkeyField(std::optional<LiveHotkey> hotkey, OnChanged onChanged, ConflictOf conflictOf,
                                 QWidget* parent)
    : QWidget(parent)
    , hotkey_(hotkey)
    , onChanged_(std::move(onChanged))
    , conflictOf_(std::move(conflictOf))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    box_ = new QPushButton;
    box_->setMinimumWidth(84);
    box_->setCursor(Qt::PointingHandCursor);
    connect(box_, &QPushButton::clicked, this, [this] { runLogged(capture(), "LiveHotkeyField"); });
    remove_ = new QToolButton;
    remove_->setAutoRaise(true);
    remove_->setToolTip(tr("Remove key"));
    // An empty value tells the owner that the key was removed.
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (onChanged_)
            onChanged_(std::nullopt);
    });
    line->addWidget(box_);
    line->addWidget(remove_);
    redraw();
}

void LiveHotkeyField::setHotkey(std::optional<LiveHotkey> hotkey)
{
    hotkey_ = hotkey;
    redraw();
}

// Reads the palette anew on each call, so text, icon, colours and the remove button's visibility
// come from the current key and look together.
void LiveHotkeyField::redraw()
{
    const LivePalette& pal = LivePalette::of(this);
    const bool set = hotkey_.has_value();
    box_->setText(set ? hotkey_->label() : tr("Set key"));
    box_->setIcon(MaterialIcon::icon(QStringLiteral("keyboard"), 14, QColor::fromRgba(set ? pal.accent : pal.textMuted)));
    box_->setStyleSheet(set ? QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1;"
                                             " border-radius: 8px; padding: 5px 10px; font-weight: 600; }")
                                  .arg(LiveDeviceForm::css(pal.accent), fieldRgba(pal.accent, 0.14))
                            : QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " border-radius: 8px; padding: 5px 10px; }")
                                  .arg(LiveDeviceForm::css(pal.textSoft), LiveDeviceForm::css(pal.field),
                                       LiveDeviceForm::css(pal.lineStrong)));
    remove_->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(14, QColor::fromRgba(pal.textMuted)));
    remove_->setVisible(set);
}

QCoro::Task<void> LiveHotkeyField::capture()
{
    QPointer<LiveHotkeyField> self(this);
    auto asking = LiveHotkeyCaptureDialog::capture(this);
    const std::optional<LiveHotkey> key = co_await asking;
    // The field may have been destroyed while the dialog was open, so self is tested first, before
    // any member is touched. A field hidden meanwhile drops the key.
    if (!self || !key || !self->isVisible())
        co_return;
    // Pressing the present key again ends here, before the conflict check could report this
    // field's own use of it.
    if (hotkey_ && *hotkey_ == *key)
        co_return;
    // Without a conflict function every key counts as free.
    const std::optional<QString> user = conflictOf_ ? conflictOf_(*key) : std::nullopt;
    if (!user) {
        if (onChanged_)
            onChanged_(key);
        co_return;
    }
    // A key in use is only explained to the user: the callback is not called and the old key
    // stays.
    auto telling = LiveDialog::info(this, tr("Key in use"),
                                    key->label() + QStringLiteral(" is already used by ") + *user + QStringLiteral("."));
    co_await telling;
}
