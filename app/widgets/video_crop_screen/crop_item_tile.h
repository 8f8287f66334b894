#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

// One tile of the crop screen's strip: the item's thumbnail (or a photo / camcorder
// mark), its number, and whether it is current or was visited.
class CropItemTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 52;
    static constexpr int kHeight = 48;

    CropItemTile(int index, QWidget* parent = nullptr);
    void setState(const QByteArray& thumbnail, bool isImage, bool current, bool visited);
    bool isCurrent() const { return current_; }
    bool isVisited() const { return visited_; }

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    QByteArray thumbBytes_;
    QImage thumb_;
    bool isImage_ = false;
    bool current_ = false;
    bool visited_ = false;
};
