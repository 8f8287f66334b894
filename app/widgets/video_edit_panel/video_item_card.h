#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;
struct VideoFileItem;

// The card of one media item in an input's media panel: index, picture, name, badges
// (kind, duration, size, crop, trim range, parts), the frame-rate warning, and the action
// row. It holds no state: every action goes to the panel, which rebuilds the card.
class VideoItemCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap;
        std::function<void()> play;     // none for pictures and composite items
        std::function<void()> crop;
        std::function<void()> edit;
        std::function<void()> fix;      // none for pictures
        std::function<void()> moveUp;   // none for the first item
        std::function<void()> moveDown; // none for the last item
        std::function<void(double db)> volumeChanged;
        std::function<void(qint64 ms)> durationChanged;
        std::function<void()> remove;
        std::function<void()> save;
    };

    VideoItemCard(const VideoFileItem& item, int index, bool selected, bool compositeOnly, Actions actions,
                  QWidget* parent = nullptr);
    ~VideoItemCard() override;

    // The action button with this label, or null (for tests and keyboard paths).
    QToolButton* actionButton(const QString& label) const;
    // Opens the information dialog / the duration dialog.
    void showInfo();
    void showDurationDialog();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBadges();
    QWidget* buildWarning();
    QWidget* buildActions();
    QWidget* buildVolume();
    QToolButton* addAction(QWidget* row, const QString& glyph, const QString& label, const std::function<void()>& run,
                           const QColor& colour, bool disabled = false);

    struct Data;
    std::unique_ptr<Data> d_;
};
