#pragma once
// A card's download under way: a small ring filled to the received share with the
// percentage inside; before the first byte it turns without a label.

#include <QColor>
#include <QWidget>

class QTimer;

class DownloadRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 34;
    explicit DownloadRing(QColor colour, QWidget* parent = nullptr);
    void setProgress(double fraction);
    double progress() const { return progress_; }
    // "46%" for 0.456, "" at 0 (the ring turns instead).
    static QString label(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    double progress_ = 0;
    int angle_ = 0;
    QTimer* timer_;
};
