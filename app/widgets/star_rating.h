#pragma once

#include <QColor>
#include <QWidget>

#include <array>

// Five stars for a rating: whole stars up to the rating's whole part, a half star when
// the rest is a half or more, outlines for the others.
class StarRating : public QWidget {
    Q_OBJECT
public:
    enum class Star { full, half, outline };
    static std::array<Star, 5> kinds(double rating);

    explicit StarRating(double rating, int starSize = 12, QWidget* parent = nullptr);
    const std::array<Star, 5>& stars() const { return stars_; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<Star, 5> stars_;
    int starSize_;
    QColor colour_{0xFF, 0xB3, 0x00};
};
