#pragma once
// A non-interactive overlay that fills its box with the reporter's name as a tiled
// diagonal watermark (mouse events pass through to what lies below).

#include <QString>
#include <QWidget>

class ReporterWatermark : public QWidget {
    Q_OBJECT
public:
    explicit ReporterWatermark(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
