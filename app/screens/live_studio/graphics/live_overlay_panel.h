#pragma once
// The overlay panel: the show switch of the active overlay, the library of overlay
// pictures with its count (choose one, remove one, "Add overlay"), and the zoom inside
// the active overlay's box, 1.0x .. 4.0x, sent while sliding and saved at the end.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveChannelGraphics;
class LiveLogoActions;
class QVBoxLayout;

class LiveOverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit LiveOverlayPanel(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    void rebuild();
    // The zoom as its slider shows it: one decimal and "x".
    static QString zoomText(double zoom);

private:
    void addShow(QVBoxLayout* col);
    void addLibrary(QVBoxLayout* col);
    void addZoom(QVBoxLayout* col);

    QPointer<LiveChannelGraphics> graphics_;
    LiveLogoActions* actions_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
