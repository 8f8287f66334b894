#pragma once

#include <QTextEdit>

// A published text shown as typed (never as markup) at a reading size and line spacing,
// as tall as its wrapped lines: the page around it scrolls it together with its heading.
class ReadingTextView : public QTextEdit {
    Q_OBJECT
public:
    // `pixelSize` in logical pixels; `lineHeightPercent` of the font's height.
    ReadingTextView(int pixelSize, int lineHeightPercent, QWidget* parent = nullptr);

    // Replaces the text; every line takes the view's line spacing.
    void setText(const QString& text);

    QSize sizeHint() const override;

private:
    void followDocumentHeight();

    int lineHeightPercent_;
};
