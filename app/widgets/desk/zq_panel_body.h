#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The scrolling body of a desk panel: its children in a column, 8 px of space below the
// last, on the kit's panel colour. The vertical scroll bar is the scroll controller.
class ZqPanelBody : public QScrollArea {
    Q_OBJECT
public:
    explicit ZqPanelBody(QWidget* parent = nullptr);

    void addChild(QWidget* child);
    QWidget* content() const { return content_; }

protected:
    bool viewportEvent(QEvent* event) override;

private:
    QWidget* content_;
    QVBoxLayout* column_;
};
