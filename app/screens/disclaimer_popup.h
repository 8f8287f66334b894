#pragma once

#include <qcoro/qcorofwd.h>

class QWidget;

// Shows the disclaimer dialog over `context` (it does not close by clicking outside);
// "I Agree" records the acceptance. Completes when the dialog closes.
QCoro::Task<void> showDisclaimerPopup(QWidget* context);
