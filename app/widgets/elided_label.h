#pragma once
// A label that cuts its text with an ellipsis at whatever width it gets, again whenever
// that width changes: on one line, or broken at spaces over up to `maxLines` lines with
// the last one cut. The text is always shown as plain characters.

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    void setFullText(QString text);
    const QString& fullText() const { return full_; }
    void setMaxLines(int lines);

    // The text cut to `maxLines` lines of `width` pixels in `font`.
    static QString elided(const QString& text, const QFont& font, int width, int maxLines);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString full_;
    int maxLines_ = 1;
};
