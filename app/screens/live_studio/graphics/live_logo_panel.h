#pragma once
// The logo panel: without a logo a "Choose logo" view; with one its thumbnail, kind,
// state tags, the show switch, "Change" and, for a clip, "Green shade"; below it the
// position card in studio mode, else the position-per-scene switch. Choosing and
// keying are locked while the show is live.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveChannelGraphics;
class LiveLogoActions;
class QVBoxLayout;

class LiveLogoPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumbSide = 56;

    explicit LiveLogoPanel(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    void rebuild();

private:
    // What the panel shows: it rebuilds only when this changes.
    QString viewKey() const;
    void rebuildIfChanged();
    void addEmpty(QVBoxLayout* col);
    void addLogo(QVBoxLayout* col);
    void addPlacement(QVBoxLayout* col);
    QWidget* thumb(QWidget* parent) const;

    QPointer<LiveChannelGraphics> graphics_;
    LiveLogoActions* actions_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownKey_;
};
