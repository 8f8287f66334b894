#pragma once
// A faint text repeated in diagonal rows over the whole box (the reporter's name over
// the export player). It is drawn on screen only, and every pointer event passes
// through to what lies below.

#include <QSizeF>
#include <QString>
#include <QWidget>

class ReporterWatermark : public QWidget {
    Q_OBJECT
public:
    explicit ReporterWatermark(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    // Repaints only when the text differs.
    void setText(const QString& text);

    // Where the grid starts and how it steps, for a box and the laid-out text's size:
    // rows from -H every th + 65, columns from -W every tw + 55, up to 2W and 2H.
    struct Tiling {
        double x0 = 0, y0 = 0, stepX = 0, stepY = 0, xEnd = 0, yEnd = 0;
    };
    static Tiling tilingFor(QSizeF box, QSizeF textSize);
    static QFont tileFont(const QFont& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
