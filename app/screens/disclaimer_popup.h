#pragma once

#include <qcoro/qcorofwd.h>

class QWidget;

// Shows the terms of use over the window of `context` (a dimmed barrier behind a card)
// in one of seven languages, English first. Only its button closes it: Escape, the back
// action and a click outside leave it open. The button stores "disclaimer_accepted" =
// "true" and closes the dialog once the flag is on disk; when the settings cannot be
// written it stays open with a short message. Completes when the dialog closes.
QCoro::Task<void> showDisclaimerPopup(QWidget* context);
