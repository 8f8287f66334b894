/*
 * Shows as much of a text as the label's width allows and keeps the whole in full_ and the
 * tooltip. A change of text, line limit, width or font leads to refit, which cuts full_ anew, so
 * text() returns the cut form.
 */
#include "app/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text))
{
    setTextFormat(Qt::PlainText);
    // Lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    refit();
}

void ElidedLabel::setFullText(QString text)
{
    full_ = std::move(text);
    setToolTip(full_);
    refit();
}

void ElidedLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    refit();
    // The one-line path of refit does not ask for a new layout, so a drop from three lines to one
    // is announced here.
    updateGeometry();
}

QString ElidedLabel::elided(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QString rest = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList lines;
    while (!rest.isEmpty() && int(lines.size()) < maxLines - 1 && metrics.horizontalAdvance(rest) > width) {
        // Break at the last space that leaves a line within the width.
        int cut = int(rest.size());
        // At 10 px a letter, width 100 and two lines, "aaaa bbbb cccc" (140 px) breaks at the
        // space at index 9 into "aaaa bbbb" and "cccc".
        while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width) {
            // Without a space after index 0 the cut moves back one character at a time, which
            // splits a word wider than the line.
            const int space = int(rest.lastIndexOf(QLatin1Char(' '), cut - 1));
            cut = space > 0 ? space : cut - 1;
        }
        // Not even one character fits; the rest goes to elidedText.
        if (cut <= 0)
            break;
        lines << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// The shown lines' height in the label's own font, so descenders are never cut.
QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // Counts the lines shown now, not the limit: with height 16 and spacing 18, three lines need
    // 16 + 2 * 18 = 52 plus margins.
    const int lines = maxLines_ > 1 ? int(text().count(QLatin1Char('\n'))) + 1 : 1;
    return {0, fontMetrics().height() + (lines - 1) * fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + m.left() + m.right(), minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void ElidedLabel::refit()
{
    const int room = width() > 0 ? width() : fontMetrics().horizontalAdvance(full_);
    if (maxLines_ <= 1) {
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, room));
        return;
    }
    const QString shown = elided(full_, font(), room, maxLines_);
    // Must be compared before setText, while text() still holds the old lines.
    const bool linesChanged = shown.count(QLatin1Char('\n')) != text().count(QLatin1Char('\n'));
    setText(shown);
    if (linesChanged)
        updateGeometry();
}
