#pragma once
// What the editor draws over its preview itself, live: the scrolling ticker and
// exclusive band (endless bars), the date-and-time stamp (its own clock), and a handle
// for the station logo. The logo is dragged while the logo panel is open and tapped to
// open it otherwise; the stamp is dragged while the timestamp panel is open. Everything
// else lets the pointer through to the preview beneath (the handles are small sibling
// widgets; the drawing layer takes no pointer input).
//
// The overlay draws in a box of the template's aspect ratio centred in its area; k is
// the box height over the template height (template pixels to overlay pixels). Text
// widths are measured at template size with the text renderer's own layout and scaled
// by k, so they match the pictures the export draws.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ProjectModel;
class QTimer;
class QVariantAnimation;

class LogoOverlayCanvas : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        const ProjectModel* project = nullptr;
        int templateWidth = 1920;
        int templateHeight = 1080;
        bool showLogo = false;
        bool tickerOnStep = false;
        bool bandOnStep = false;
        bool logoEditing = false;
        bool timestampOnStep = false;
        bool timestampEditing = false;
        std::function<void(double x, double y)> onLogoDrag;
        std::function<void(double x, double y)> onLogoDrop;
        std::function<void()> onLogoTap;
        std::function<void(double x, double y)> onTimestampDrop;
        std::function<void(double x, double y)> onTimestampMove;
    };

    // A bar's period and travel: how long one pass takes and where its content starts.
    struct BarMotion {
        double periodSec = 0;
        bool leftToRight = false;
        // The content's left edge at phase t for a box width W and content length L.
        static double xAt(double t, double width, double length, bool leftToRight);
    };

    explicit LogoOverlayCanvas(QWidget* parent = nullptr);
    ~LogoOverlayCanvas() override;

    // Takes new inputs (every editor rebuild): keeps or (re)starts the bar animations and
    // the stamp's clock.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // ---- what a frame shows (overlay pixels) ----
    QRectF box() const;
    double k() const;
    // The ticker's content length L (text plus picture and gap) and the bar's rectangle.
    double tickerLength() const;
    double bandLength() const;
    QRectF tickerBar() const;
    QRectF bandBar() const;
    double tickerPeriodSec() const { return tickerPeriod_; }
    double bandPeriodSec() const { return bandPeriod_; }
    bool tickerAnimated() const { return tickerAnim_ != nullptr; }
    bool bandAnimated() const { return bandAnim_ != nullptr; }
    double tickerPhase() const;
    // The stamp's entries, the one shown at `nowMs`, and its box.
    QStringList stampEntries(qint64 nowMs) const;
    QString stampShown(qint64 nowMs) const;
    QRectF stampBox(qint64 nowMs) const;
    QRectF logoRect() const;
    bool clockRunning() const;

    // ---- drags (overlay pixels; the handles call these) ----
    void logoPress();
    void logoMove(QPointF delta);
    void logoRelease(bool moved);
    void stampMove(QPointF delta);
    void stampRelease();
    void dragCancel();

    // Paints one frame at the current phases onto `painter` (the bench calls it).
    void paintFrame(class QPainter& painter, qint64 nowMs);

protected:
    void paintEvent(class QPaintEvent* event) override;
    void resizeEvent(class QResizeEvent* event) override;
    void moveEvent(class QMoveEvent* event) override;

private:
    void initScrollAnimation();
    void initExclusiveAnimation();
    void syncTsTicker();
    void updatePeriods();
    void placeHandles();
    QPointF clampLogoCentre(QPointF centre) const;

    Inputs inputs_;
    QVariantAnimation* tickerAnim_ = nullptr;
    QVariantAnimation* bandAnim_ = nullptr;
    double tickerPeriod_ = 0;
    double bandPeriod_ = 0;
    QTimer* clock_ = nullptr;
    bool dragging_ = false;
    std::optional<QPointF> logoDrag_;
    std::optional<QPointF> stampDrag_;
    QPointer<QWidget> logoHandle_;
    QPointer<QWidget> stampHandle_;
};
