#pragma once

#include "app/widgets/tap_outside_overlay.h"

#include <QPointer>

class QDialog;

// Shows a dialog that a click outside it closes: the dialog becomes the card of a
// TapOutsideOverlay over its parent's window and keeps its own fields, buttons and
// result; a click on the dimmed scrim around it, or Escape, rejects it as "Cancel" would.
// The card takes the dialog over and goes away with it once it has finished (the dialog
// is deleted with the card).
class DialogCard : public TapOutsideOverlay {
    Q_OBJECT
public:
    // Shows `dialog`, which needs a parent (its window holds the card), and returns at once.
    static DialogCard* open(QDialog* dialog);
    // The card showing `dialog`, or null when it is not shown as one.
    static DialogCard* of(const QDialog* dialog);

    QDialog* dialog() const { return dialog_; }

    ~DialogCard() override;

private:
    explicit DialogCard(QDialog* dialog);
    void focusFirstField();

    QPointer<QDialog> dialog_;
};
