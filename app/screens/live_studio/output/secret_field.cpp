/*
 * Builds the single-line and multi-line text inputs and hands them out as plain QWidget pointers.
 * make() chooses the class, colours and input hints from the Kind, and the Kind is not kept, so
 * the other functions find the real class again with qobject_cast and act on that. A widget of
 * neither class, or a null one, is left alone by the setters and reads back as empty text.
 */
#include "app/screens/live_studio/output/secret_field.h"

#include "app/config/zq_colors.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

namespace {

// The theme colours are packed ARGB, and HexRgb writes them without alpha, so 0x80112233 becomes
// #112233.
QString fieldCss(const QWidget* at)
{
    const ZqColors& c = ZqColors::of(at);
    auto css = [](std::uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexRgb); };
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                          " padding: 5px 8px; font-size: 13px; lineedit-password-character: 8226; }"
                          " QLineEdit:focus, QPlainTextEdit:focus { border-color: %3; }")
        .arg(css(c.control), css(c.border), css(c.accent));
}

// The words and the hint of an empty field take their colours from the palette: a style
// sheet that sets the words' colour draws the hint in it at half strength, too faint on
// the dark fill to read.
void secretFieldInk(QWidget* edit, const QWidget* at)
{
    const ZqColors& c = ZqColors::of(at);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor::fromRgba(c.text));
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(c.mutedInk));
    edit->setPalette(pal);
}

} // namespace

namespace SecretField {

// The parent owns the new field and also supplies its colours, which are read once, here.
QWidget* make(Kind kind, const QString& hint, QWidget* parent)
{
    if (kind == Kind::multiLine) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlaceholderText(hint);
        // Tab then moves on to the next field instead of being typed into the text.
        edit->setTabChangesFocus(true);
        edit->setStyleSheet(fieldCss(parent));
        secretFieldInk(edit, parent);
        edit->setFixedHeight(86);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setStyleSheet(fieldCss(parent));
    secretFieldInk(edit, parent);
    // All single-line kinds start from these two hints; a URL or key field adds its own to them.
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (kind == Kind::url)
        hints |= Qt::ImhUrlCharactersOnly;
    if (kind == Kind::key) {
        hints |= Qt::ImhSensitiveData;
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->setInputMethodHints(hints);
    return edit;
}

QString text(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* block = qobject_cast<const QPlainTextEdit*>(field))
        return block->toPlainText();
    return {};
}

void setText(QWidget* field, const QString& value)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(value);
    else if (auto* block = qobject_cast<QPlainTextEdit*>(field))
        block->setPlainText(value);
}

void setHint(QWidget* field, const QString& hint)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setPlaceholderText(hint);
    else if (auto* block = qobject_cast<QPlainTextEdit*>(field))
        block->setPlaceholderText(hint);
}

void onEdited(QWidget* field, QObject* context, std::function<void()> edited)
{
    // textChanged also fires when setText() changes the text, not just on typing. The connection
    // ends with `context`, so `edited` may use what lives as long as that object.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        QObject::connect(line, &QLineEdit::textChanged, context, [edited] { edited(); });
    else if (auto* block = qobject_cast<QPlainTextEdit*>(field))
        QObject::connect(block, &QPlainTextEdit::textChanged, context, [edited] { edited(); });
}

void setHidden(QWidget* field, bool hidden)
{
    // A multi-line field has no echo mode and stays readable.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace SecretField
