#pragma once
// Draws a link as a QR code (byte mode, error correction M, the smallest version that
// holds it) in whole-pixel black modules on the widget's own background. Screens put it
// on a white square with some padding, which gives the quiet zone.

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPaintEvent;
class QPainter;

class QrPainter : public QWidget {
    Q_OBJECT
public:
    // The module matrix of one code: `size` × `size` values, row by row.
    struct Matrix {
        int size = 0;
        std::vector<bool> dark;
        bool at(int row, int column) const { return dark[size_t(row) * size_t(size) + size_t(column)]; }
    };

    explicit QrPainter(QWidget* parent = nullptr);

    // Encodes the text anew and repaints only when it differs from the current one.
    void setText(const QString& text);
    QString text() const { return _text; }
    const std::optional<Matrix>& matrix() const { return _matrix; }

    // None when the encoder fails (above all a text too long for version 40).
    static std::optional<Matrix> _encode(const QString& text);
    // Draws into `area` of `painter`'s device.
    static void paintCode(QPainter& painter, const QSize& area, const std::optional<Matrix>& matrix);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    std::optional<Matrix> _matrix;
};
