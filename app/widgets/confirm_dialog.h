#pragma once

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QString>

class QWidget;
struct ThemeColors;

// A modal question with two choices: completes with true only when the confirming
// button was pressed (closing the dialog any other way is a no). The confirming button
// is filled in the tone of what it does: plain (the primary colour), danger (red, a
// delete), caution (orange, a clean-up of old records) or approve (green, a restore);
// a dangerText one is red words without a fill (a quieter undoing, such as unlinking an
// account that can be linked again).
class ConfirmDialog {
public:
    enum class Tone { plain, danger, caution, approve, dangerText };
    // The fill of a caution or approval in a theme and the ink of words on it (a clean-up
    // button beside a list takes the same orange as its question).
    struct ToneColors {
        QColor fill, ink;
    };
    static ToneColors colorsOf(Tone tone, const ThemeColors& theme);

    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString cancelText, QString confirmText,
                                 bool destructive = false);
    // The same in a tone of its own, with an icon (a ligature name) in that tone beside
    // the text when one is named.
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString cancelText, QString confirmText,
                                 Tone tone, QString iconName = {});
};
