/*
 * Shows read-only plain text at its full height, so that it needs no scroll bars. A change of the
 * document's size, from new text or a new width, leads to followDocumentHeight(), which fixes the
 * widget's height to match.
 */
#include "app/widgets/reading_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

ReadingTextView::ReadingTextView(int pixelSize, int lineHeightPercent, QWidget* parent)
    : QTextEdit(parent)
    , lineHeightPercent_(lineHeightPercent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { followDocumentHeight(); });
}

void ReadingTextView::setText(const QString& text)
{
    setPlainText(text);
    // setPlainText() has replaced the blocks, so the line height is merged into them anew; 150
    // means one and a half times the natural height.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineHeightPercent_, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(spacing);
    followDocumentHeight();
}

QSize ReadingTextView::sizeHint() const
{
    return {QTextEdit::sizeHint().width(), height()};
}

void ReadingTextView::followDocumentHeight()
{
    // Rounded up, so 100.2 gives 101 and the last line is not cut. An unchanged height is not set
    // again, which ends the chain of resize and relayout.
    const int h = static_cast<int>(std::ceil(document()->size().height()));
    if (h != height())
        setFixedHeight(h);
}
