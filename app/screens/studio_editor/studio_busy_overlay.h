#pragma once
// The card over a composite screen while it saves: title, progress bar, stage label and
// percentage. It takes every pointer event, so nothing below can be touched.

#include <QWidget>

class StudioBusyOverlay : public QWidget {
    Q_OBJECT
public:
    explicit StudioBusyOverlay(QWidget* parent);
    void setTitle(const QString& title);
    void setProgress(double progress, const QString& label);
    QString labelText() const;
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QString title_;
    QString label_;
    double progress_ = 0;
};
