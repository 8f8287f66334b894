#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class CachedImage;

// A wide glass chip with a category's square picture, its name (two lines at most) and
// a chevron. It is imageSize + 8 high. The caller wraps it in a tap area.
class GlassCategoryChip : public QWidget {
    Q_OBJECT
public:
    GlassCategoryChip(double width, double imageSize, std::optional<QString> imageUrl, QString name,
                      QWidget* parent = nullptr);
    static constexpr int kShadowRoom = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double imageSize_;
    QString name_;
    CachedImage* image_ = nullptr;
};
