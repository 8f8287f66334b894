#pragma once
// The border colour swatches: seven 24 px discs, the chosen one ringed in the accent.

#include <QWidget>

#include <cstdint>
#include <functional>

class EffColorControl : public QWidget {
    Q_OBJECT
public:
    EffColorControl(std::uint32_t selected, QWidget* parent = nullptr);
    std::function<void(std::uint32_t argb)> onPick;
    // The disc under a point, -1 for none.
    int swatchAt(QPoint pos) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::uint32_t selected_;
};
