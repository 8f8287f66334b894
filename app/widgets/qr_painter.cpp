/*
 * Turns a text into a grid of dark and light modules and draws it as filled squares. setText()
 * encodes and keeps the matrix, so that paintEvent() only has to scale it to the widget's present
 * size; without a matrix nothing is drawn.
 */
#include "app/widgets/qr_painter.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>

QrPainter::QrPainter(QWidget* parent) : QWidget(parent) {}

void QrPainter::setText(const QString& text)
{
    // An unchanged text is encoded again only if it is not empty and its last encoding failed.
    if (text == _text && (_matrix || text.isEmpty()))
        return;
    _text = text;
    _matrix = _encode(text);
    update();
}

std::optional<QrPainter::Matrix> QrPainter::_encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0: the smallest version that holds the data; byte mode throughout.
    QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return std::nullopt;
    Matrix m;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * size_t(m.size));
    // Only the lowest bit of libqrencode's module byte is the colour; the others say what the
    // module is part of.
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    if (m.size <= 0)
        return std::nullopt;
    return m;
}

void QrPainter::paintCode(QPainter& painter, const QSize& area, const std::optional<Matrix>& matrix)
{
    if (!matrix || matrix->size <= 0 || area.width() <= 0)
        return;
    const int n = matrix->size;
    // The width alone sets the module size, at least 1 pixel: 200 pixels for 29 modules give 6, so
    // 174 are drawn, starting 13 from the left.
    const int m = std::clamp(area.width() / n, 1, area.width());
    // Whole pixels, centred; an area narrower than the code overhangs it evenly.
    const int left = int(std::floor((area.width() - n * m) / 2.0));
    const int top = int(std::floor((area.height() - n * m) / 2.0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (matrix->at(r, c))
                painter.fillRect(left + c * m, top + r * m, m, m, Qt::black);
    painter.restore();
}

void QrPainter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCode(painter, size(), _matrix);
}
