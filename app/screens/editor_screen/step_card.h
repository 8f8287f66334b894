#pragma once
// One card of the steps timeline, 140 x 84, with the chevrons and the step's name under
// it: the template's thumbnail (or a placeholder with the step number), the step's
// length, music and voice-over marks, the number badge, and copy and close buttons.
// The active card has the thick accent border at full opacity, the others are drawn at
// 55 %; a change of that look animates over 200 ms.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

struct StepCardData {
    int index = 0;
    bool active = false;
    bool wasActive = false;   // how the card looked before this build (the animation's start)
    QString thumbPath;        // the template's cached thumbnail, when there is one
    QString durationText;
    bool hasMusic = false;
    bool hasVoiceOver = false;
    bool canDelete = false;   // at least two steps
    bool isLast = false;
    std::function<void()> onSelect;
    std::function<void()> onCopy;
    std::function<void()> onDelete;
    std::function<void(int from, int to)> onMove;
};

class StepCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFooterHeight = 26;

    explicit StepCard(StepCardData data, QWidget* parent = nullptr);

    const StepCardData& data() const { return data_; }
    double emphasis() const { return emphasis_; }
    bool showsPicture() const { return !picture_.isNull(); }

    // Where each control lies (widget coordinates), and what a tap there does.
    QRectF cardRect() const;
    QRectF copyRect() const;
    QRectF closeRect() const;
    QRectF leftChevronRect() const;
    QRectF rightChevronRect() const;
    bool leftEnabled() const { return data_.index >= 1; }
    bool rightEnabled() const { return !data_.isLast; }
    void tapAt(const QPointF& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintPicture(QPainter& painter, const QRectF& card);
    void paintOverlay(QPainter& painter, const QRectF& card);
    void paintFooter(QPainter& painter);

    StepCardData data_;
    QImage picture_;
    double emphasis_ = 0;
};
