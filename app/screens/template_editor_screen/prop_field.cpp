/*
 * A captioned line edit that passes its text to the owner when editing ends. Enter and focus
 * changes lead to the commit callback, and hadFocus_ decides whether setValue may replace the
 * text.
 */
#include "app/screens/template_editor_screen/prop_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/config/app_theme.h"

PropField::PropField(const QString& label, const QString& value, Commit commit, bool isText, double fontSize,
                     QWidget* parent)
    : QWidget(parent), commit_(std::move(commit)), value_(value)
{
    const ThemeColors& c = AppTheme::current().colors;
    setObjectName(QStringLiteral("prop_") + label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    label_ = new QLabel(label, this);
    QFont lf = label_->font();
    lf.setPixelSize(10);
    label_->setFont(lf);
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    column->addWidget(label_);
    input_ = new QLineEdit(value, this);
    input_->setObjectName(QStringLiteral("propInput"));
    QFont f = input_->font();
    // The size is cut to whole pixels: 12.5 gives 12.
    f.setPixelSize(int(fontSize));
    input_->setFont(f);
    // Only a hint for on-screen keyboards. It checks nothing, so the owner may still get text that
    // is not a number.
    if (!isText)
        input_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input_->setStyleSheet(QStringLiteral("QLineEdit#propInput { border: 1px solid %1; border-radius: 4px; padding: 3px 6px; }"
                                         "QLineEdit#propInput:focus { border-color: %2; }")
                              .arg(c.outline.name(), c.primary.name()));
    column->addWidget(input_);
    input_->installEventFilter(this);
    // Enter commits, then the focus loss that clearFocus causes commits once more.
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (commit_)
            commit_(input_->text());
        input_->clearFocus();
    });
}

QString PropField::label() const { return label_->text(); }

bool PropField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        focusChanged(event->type() == QEvent::FocusIn);
    // The focus events are only observed; the line edit still handles them.
    return QWidget::eventFilter(watched, event);
}

void PropField::focusChanged(bool hasFocus)
{
    const bool had = hadFocus_;
    // Updated before the commit, so an owner that calls setValue from the callback is heard.
    // During the commit on Enter the flag is still set and such a call is ignored.
    hadFocus_ = hasFocus;
    if (had && !hasFocus && commit_)
        commit_(input_->text());
}

void PropField::setValue(const QString& value)
{
    // Compares with the last value the owner gave, not with the text in the input.
    if (hadFocus_ || value == value_)
        return;
    value_ = value;
    input_->setText(value);
}
