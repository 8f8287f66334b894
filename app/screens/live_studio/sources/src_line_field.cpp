/*
 * Edits one line of text and shows whether it differs from the line last stored. Each keystroke
 * leads to restyle(), which compares the editor with the stored text and recolours the border and
 * check. The field stores nothing in the scene itself: it calls onCommit, and the owner answers
 * with setStored().
 */
#include "app/screens/live_studio/sources/src_line_field.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/widgets/desk/zq_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

// The text is put into the editor before textChanged is connected, because restyle() uses the
// check button, which is made further down.
SrcLineField::SrcLineField(bool multiline, const QString& text, int number, QWidget* parent)
    : QWidget(parent), stored_(text)
{
    setObjectName(QStringLiteral("srcLineField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QString hint = tr("Line %1").arg(number);
    if (multiline) {
        lines_ = new QPlainTextEdit(this);
        lines_->setPlainText(text);
        lines_->setPlaceholderText(hint);
        lines_->setFixedHeight(64);
        connect(lines_, &QPlainTextEdit::textChanged, this, &SrcLineField::restyle);
        row->addWidget(lines_, 1);
    } else {
        line_ = new QLineEdit(text, this);
        line_->setPlaceholderText(hint);
        connect(line_, &QLineEdit::textChanged, this, &SrcLineField::restyle);
        // Enter commits even an unchanged line, while the check asks changed() first. The
        // multi-line editor has no such signal, so there the check is the way to commit.
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (onCommit)
                onCommit();
        });
        row->addWidget(line_, 1);
    }
    check_ = new QToolButton(this);
    check_->setObjectName(QStringLiteral("srcLineCheck"));
    check_->setFixedSize(28, 28);
    check_->setAutoRaise(true);
    connect(check_, &QToolButton::clicked, this, [this] {
        if (changed() && onCommit)
            onCommit();
    });
    row->addWidget(check_);
    restyle();
}

// Exactly one of the two editors exists, chosen in the constructor.
QString SrcLineField::text() const
{
    return line_ ? line_->text() : lines_->toPlainText();
}

QWidget* SrcLineField::editor() const
{
    return line_ ? static_cast<QWidget*>(line_) : lines_;
}

// Leaves the editor's text alone, so anything typed since the commit still shows as changed.
void SrcLineField::setStored(const QString& stored)
{
    stored_ = stored;
    restyle();
}

// Compares exactly: a trailing space counts, and typing back to the stored text clears the mark.
bool SrcLineField::changed() const
{
    return text() != stored_;
}

void SrcLineField::restyle()
{
    const ZqColors& c = ZqColors::of(this);
    const bool dirty = changed();
    const QString focus = DeskKit::css(dirty ? kChangedBorder : c.accent);
    const QString kind = line_ ? QStringLiteral("QLineEdit") : QStringLiteral("QPlainTextEdit");
    // The five values are filled in by one arg() call, so %1 can serve both rules.
    editor()->setStyleSheet(QStringLiteral("%1 { border: 1px solid %2; border-radius: 6px; padding: 4px 6px; "
                                           "background: %3; color: %4; } %1:focus { border: 1px solid %5; }")
                                .arg(kind, DeskKit::css(dirty ? kChangedBorder : c.border), DeskKit::css(c.control),
                                     DeskKit::css(c.text), focus));
    check_->setIcon(ZqIcon(ZqIcon::Glyph::check).toIcon(16, QColor::fromRgba(dirty ? c.accent : c.textFaint)));
    check_->setToolTip(dirty ? tr("Put this line on screen") : tr("On screen"));
    check_->setProperty("lit", dirty);
}
