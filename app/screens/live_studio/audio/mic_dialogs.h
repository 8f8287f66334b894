#pragma once
// The studio's two microphone dialogs: the echo warning raised when the user starts
// hearing the microphone on the speaker, and the one-time tip on choosing a microphone.

#include <qcoro/qcorofwd.h>

#include <QString>

class QWidget;

class MicDialogs {
public:
    // True when the user answered "Turn off"; false for "I use headphones" or a dismissal.
    static QCoro::Task<bool> echoWarning(QWidget* at);
    // Completes when the tip has closed, however it closed.
    static QCoro::Task<void> micTip(QWidget* at);
    // One row of the tip: a tinted icon square, the title over the detail.
    static QWidget* micTipRow(bool recommended, const QString& glyph, const QString& detail, const QString& title,
                              QWidget* parent);
};
