#include "app/widgets/dialog_card.h"

#include <QDialog>
#include <QScrollArea>
#include <QVBoxLayout>

DialogCard::DialogCard(QDialog* dialog)
    : TapOutsideOverlay(dialog->parentWidget()), dialog_(dialog)
{
    setObjectName(QStringLiteral("dialogCard"));
    // The dialog draws its own background, margins and title; the card only places it.
    cardColumn()->setContentsMargins(0, 0, 0, 0);
    // A modal window would block the very window the card is drawn on.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setParent(card(), Qt::Widget);
    cardColumn()->addWidget(dialog);
    connect(this, &TapOutsideOverlay::dismissed, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this] { dismissQuietly(); });
    connect(dialog, &QObject::destroyed, this, [this] { dismissQuietly(); });
}

DialogCard::~DialogCard()
{
    // The dialog goes with the card's children; it must not call back into a card that
    // is half gone.
    if (dialog_)
        dialog_->disconnect(this);
}

DialogCard* DialogCard::open(QDialog* dialog)
{
    auto* shown = new DialogCard(dialog);
    dialog->show();
    shown->present();
    shown->focusFirstField();
    return shown;
}

DialogCard* DialogCard::of(const QDialog* dialog)
{
    QWidget* holder = dialog ? dialog->parentWidget() : nullptr;
    return holder ? qobject_cast<DialogCard*>(holder->parentWidget()) : nullptr;
}

// As a window would on opening: the first field takes the keys (a scrolling body around
// the fields is no field).
void DialogCard::focusFirstField()
{
    for (QWidget* w = dialog_->nextInFocusChain(); w && w != dialog_; w = w->nextInFocusChain())
        if (dialog_->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(dialog_) && (w->focusPolicy() & Qt::TabFocus)
            && !qobject_cast<QScrollArea*>(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}
