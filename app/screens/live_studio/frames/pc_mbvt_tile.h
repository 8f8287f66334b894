#pragma once
// One saved template in the saved-templates grid: the package's thumbnail fitted in a
// black area (a picture glyph without one), dimmed under a spinner while it opens, its
// name and a line with its length and folder. It can be tapped only while no template
// of the grid is opening.

#include <QFrame>
#include <QImage>

#include <functional>

#include "app/services/live/mbvt_item.h"

class QLabel;
class Spinner;

class PcMbvtTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 240;
    static constexpr double kAspect = 1.15;

    explicit PcMbvtTile(const MbvtItem& item, QWidget* parent = nullptr);

    const MbvtItem& item() const { return item_; }
    void setOpening(bool opening);
    void setTappable(bool on) { tappable_ = on; }
    bool hasThumb() const { return !thumb_.isNull(); }
    QString nameText() const;
    QString detailText() const;

    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect pictureRect() const;

    MbvtItem item_;
    QImage thumb_;
    bool opening_ = false;
    bool tappable_ = true;
    QLabel* name_ = nullptr;
    QLabel* detail_ = nullptr;
    Spinner* spinner_ = nullptr;
};
