#pragma once
// The export thumbnail's card at the head of the steps timeline, 140 x 84 with
// "Thumbnail" under it: "Add" with an add-picture icon while the project has none, else
// the picture in its crop with its length. While the thumbnail covers the canvas the
// card carries the accent border and a bold label; otherwise it is drawn at 55 %.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/models/crop_data.h"

struct ThumbnailCardData {
    bool hasThumbnail = false;
    QString path;
    std::optional<CropData> crop;
    QString lengthText;
    bool active = false;
    bool wasActive = false;
    std::function<void()> onTap;
};

class ThumbnailCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFooterHeight = 26;

    explicit ThumbnailCard(ThumbnailCardData data, QWidget* parent = nullptr);

    const ThumbnailCardData& data() const { return data_; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintEmpty(QPainter& painter, const QRectF& card);
    void paintPicture(QPainter& painter, const QRectF& card);

    ThumbnailCardData data_;
    QImage picture_;
    double emphasis_ = 0;
};
