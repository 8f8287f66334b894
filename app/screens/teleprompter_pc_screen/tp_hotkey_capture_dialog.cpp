/*
 * Records one key press with its modifiers as text and shows it until the user accepts or cancels.
 * Each press that counts goes through keyPressEvent, which builds the text with keyName, stores
 * and displays it, and unlocks the accept button. The stored text survives a cancel, so a caller
 * has to look at the dialog's result before reading combo().
 */
#include "app/screens/teleprompter_pc_screen/tp_hotkey_capture_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/themed_style.h"

TpHotkeyCaptureDialog::TpHotkeyCaptureDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setMinimumWidth(340);
    auto* layout = new QVBoxLayout(this);
    _shown = new QLabel(QStringLiteral("Press the keys you want to use\u2026"));
    _shown->setObjectName(QStringLiteral("tpCaptureShown"));
    _shown->setAlignment(Qt::AlignCenter);
    layout->addWidget(_shown);
    _warning = new QLabel(QStringLiteral("While hotkeys are on, this key will not type in other apps."));
    _warning->setObjectName(QStringLiteral("tpCaptureWarning"));
    _warning->setWordWrap(true);
    ThemedStyle::set(_warning, QStringLiteral("color: #ef6c00;"));
    _warning->hide();
    layout->addWidget(_warning);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    _use = buttons->addButton(QStringLiteral("Use this"), QDialogButtonBox::AcceptRole);
    // Stays off until a key is recorded, so the button cannot accept an empty combo.
    _use->setEnabled(false);
    // Buttons never take the keys: every press goes to the capture.
    cancel->setFocusPolicy(Qt::NoFocus);
    _use->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

// Spells plus as a word because "+" separates the parts of a combo. Equal shares that name, so the
// key gives Plus with or without Shift on layouts that have both signs on it. Other keys take Qt's
// label, then the typed text, then "KEY", so the result is never empty.
QString TpHotkeyCaptureDialog::keyName(int key, const QString& text)
{
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return QStringLiteral("Plus");
    case Qt::Key_Minus:
        return QStringLiteral("Minus");
    case Qt::Key_Comma:
        return QStringLiteral("Comma");
    case Qt::Key_Period:
        return QStringLiteral("Period");
    case Qt::Key_PageDown:
        return QStringLiteral("PAGE DOWN");
    case Qt::Key_PageUp:
        return QStringLiteral("PAGE UP");
    case Qt::Key_Up:
        return QStringLiteral("ARROW UP");
    case Qt::Key_Down:
        return QStringLiteral("ARROW DOWN");
    case Qt::Key_Left:
        return QStringLiteral("ARROW LEFT");
    case Qt::Key_Right:
        return QStringLiteral("ARROW RIGHT");
    default:
        break;
    }
    QString label = QKeySequence(key).toString(QKeySequence::PortableText);
    if (label.isEmpty())
        label = text.trimmed();
    return label.isEmpty() ? QStringLiteral("KEY") : label.toUpper();
}

void TpHotkeyCaptureDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // A modifier alone, the Meta/Super key included, is swallowed and never recorded.
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta
        || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr) {
        event->accept();
        return;
    }
    // Tested before the modifiers are read, so Ctrl+Escape cancels too. QDialog's own handler is
    // never called, so Enter is recorded like other keys instead of pressing a default button.
    if (key == Qt::Key_Escape) {
        reject();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    QStringList parts;
    if (mods & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (mods & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (mods & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    // The keypad's add key names Plus like the main one.
    parts << keyName(key, event->text());
    _combo = parts.join(QLatin1Char('+'));
    _shown->setText(_combo);
    _shown->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    // Without a modifier there is no separator: "F5" shows the warning, "Ctrl+F5" hides it.
    _warning->setVisible(!_combo.contains(QLatin1Char('+')));
    _use->setEnabled(true);
    event->accept();
}
