#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CachedImage;

// The card of one server template: thumbnail, "FREE" badge, favourite heart and the
// agency assign overlay. It holds no state; the caller rebuilds it to change it.
class TemplateCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> imageUrl;
        std::function<void()> onTap;
        bool isFavourite = false;
        std::function<void()> onFavouriteTap; // the heart shows only with this (not in assign mode)
        std::optional<QString> subcategoryId;  // text form of the record's value
        std::optional<QString> subcategoryName;
        bool showFreeBadge = false;
        std::optional<bool> assignSelected;    // set: assign mode
        std::function<void()> onAssignTap;
        bool assignLocked = false;
        bool assignBusy = false;               // a toggle waits for the backend
    };

    explicit TemplateCard(Options options, QWidget* parent = nullptr);

    bool heartShown() const;
    QRect heartRect() const;
    bool assignMode() const { return options_.assignSelected.has_value(); }
    CachedImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintOverlay(QPainter& p);
    Options options_;
    CachedImage* image_ = nullptr;
    class Overlay;
    QWidget* overlay_ = nullptr;
};
