#pragma once

#include <QWidget>

// Holds one section of a form so that it can be moved sideways (an error's shake)
// without the layout putting it back.
class ShakeHost : public QWidget {
public:
    explicit ShakeHost(QWidget* content, QWidget* parent = nullptr);
    void setOffset(qreal dx);
    qreal offset() const { return offset_; }
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* content_;
    qreal offset_ = 0;
};
