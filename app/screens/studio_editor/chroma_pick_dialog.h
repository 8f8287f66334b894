#pragma once
// "Tap the colour you want to remove": a foreground frame stretched to the dialog's
// width; a tap picks that pixel's colour (opaque ARGB).

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <optional>

class ChromaPickDialog : public QDialog {
    Q_OBJECT
public:
    ChromaPickDialog(QImage frame, QWidget* parent = nullptr);

    std::optional<std::uint32_t> picked() const { return picked_; }
    // The frame pixel under a tap at `pos` on the picture shown at `shown` size.
    static QPoint pixelAt(QPointF pos, QSizeF shown, QSize frame);
    static std::uint32_t colourAt(const QImage& frame, QPoint pixel);
    // As if the user tapped at `pos` on the picture.
    void tapAt(QPointF pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF pictureRect() const;

    QImage frame_;
    std::optional<std::uint32_t> picked_;
};
