/*
 * Fits a box of fixed aspect ratio into the widget and stacks the engine's texture, the overlay,
 * the badges and the floating bars in it as children. Mouse, wheel and drop events on the box pass
 * through eventFilter to the callbacks in pointer_, while the bar buttons act on the shared model
 * directly. In the other direction refresh reads the model and the texture flag, sets what is
 * visible, rebuilds a bar whose content changed and places everything again. A resize goes through
 * layoutBox, which also writes the box size into the model.
 */
#include "app/screens/live_studio_workspace/studio_viewport.h"

#include "app/data/icon_font_glyphs.h"
#include "app/screens/live_studio_workspace/studio_overlay_painter.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"
#include "app/widgets/desk/zq_text.h"
#include "engine_qt/texture_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// A half-transparent rounded plate; the controls are child widgets, so they paint on top of it.
class StudioGlass : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(rect(), 8, 8);
    }
};

class StudioBadge : public QLabel {
public:
    StudioBadge(const QString& text, QColor plate) : QLabel(text), plate_(plate)
    {
        QFont f = font();
        // Points from pixels at 96 dpi: 12 * 0.75 is 9 points.
        f.setPointSizeF(12 * 0.75);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
        setContentsMargins(10, 5, 10, 5);
        // Comes after the font and margins, since both count in the size hint.
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(plate_);
        p.drawRoundedRect(rect(), 6, 6);
        // QLabel::paintEvent opens its own painter on this widget, and two may not be active on it
        // at once. The plate has to come first so that the text lands over it.
        p.end();
        QLabel::paintEvent(e);
    }

private:
    QColor plate_;
};

} // namespace

StudioViewport::StudioViewport(StudioWorkspaceModel& model, const ZqColors& colors, double aspect, QWidget* parent)
    : QWidget(parent), model_(model), colors_(colors), aspect_(aspect)
{
    // The black fill shows as bars wherever the box does not cover the widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    box_ = new QWidget(this);
    // Without tracking, moves would arrive only while a button is held.
    box_->setMouseTracking(true);
    box_->installEventFilter(this);
    picture_ = new engine_qt::TextureView(box_);
    // Lets the mouse through to box_, whose event filter is the single place that handles pointer
    // input.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->hide();
    waiting_ = new QLabel(QStringLiteral("Starting the 3D view"), box_);
    QFont wf = waiting_->font();
    wf.setPointSizeF(13 * 0.75);
    waiting_->setFont(wf);
    QPalette wp = waiting_->palette();
    // Over the engine's picture, black in either look until the first frame.
    wp.setColor(QPalette::WindowText, ZqText::color(ZqColors::dark().textMuted));
    waiting_->setPalette(wp);
    waiting_->setAlignment(Qt::AlignCenter);
    waiting_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Siblings stack in order of creation, so the overlay lies over the picture and the waiting
    // text.
    overlay_ = new StudioOverlayPainter(model_, colors_, box_);
    loadingBadge_ = badge(colors_, QStringLiteral("Loading the studio"));
    errorBadge_ = badge(colors_, QStringLiteral("This studio could not be loaded."), true);
    placingBadge_ = badge(colors_, QStringLiteral("Click the screen surface"));
    for (QWidget* b : {loadingBadge_, errorBadge_, placingBadge_}) {
        b->setParent(box_);
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    box_->setAcceptDrops(true);
    dropFrame_ = new QWidget(box_);
    dropFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropFrame_->setStyleSheet(QStringLiteral("border:2px solid %1;").arg(ZqText::color(colors_.amber).name()));
    dropFrame_->hide();
    // Has to be last: it touches the badges and the overlay, and builds the first tool and preset
    // bars.
    refresh();
}

QWidget* StudioViewport::badge(const ZqColors& c, const QString& text, bool warn)
{
    QColor plate = warn ? ZqText::color(c.red) : QColor(Qt::black);
    plate.setAlphaF(0.7);
    return new StudioBadge(text, plate);
}

// Adding a control to the layout makes it a child of the bar. The bar itself is returned without a
// parent, so the caller has to give it one.
QWidget* StudioViewport::glass(const std::vector<QWidget*>& controls)
{
    auto* bar = new StudioGlass;
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(2);
    for (QWidget* w : controls)
        h->addWidget(w);
    bar->adjustSize();
    return bar;
}

QWidget* StudioViewport::toolButton(const QString& icon, const QString& tip, std::function<void()> press, bool on)
{
    auto* b = new QToolButton;
    b->setFixedSize(34, 32);
    b->setToolTip(tip);
    b->setText(icon);
    QFont f(iconFontFamily());
    f.setPixelSize(18);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("QToolButton{color:white;border:none;border-radius:6px;background:%1;}")
                         .arg(on ? QStringLiteral("rgba(255,255,255,56)") : QStringLiteral("transparent")));
    connect(b, &QToolButton::clicked, this, [press] { press(); });
    return b;
}

QWidget* StudioViewport::viewTools()
{
    auto& m = model_;
    // Wraps a change of a plain model flag in a refresh, which is what moves the mark to the other
    // button. The zoom and framing buttons change nothing a bar shows and go without it.
    auto after = [this](std::function<void()> f) {
        return [this, f] {
            f();
            refresh();
        };
    };
    // Records which mark this bar is built with; refresh compares it with the model to decide
    // whether the bar is stale.
    toolsOrbit_ = m.leftDragOrbits;
    // The two zoom factors are reciprocals, 0.8 * 1.25 = 1, so a step in and a step out cancel as
    // factors.
    return glass({
        toolButton(QStringLiteral("3d_rotation"), QStringLiteral("Rotate (left drag)"), after([&m] { m.leftDragOrbits = true; }), m.leftDragOrbits),
        toolButton(QStringLiteral("pan_tool"), QStringLiteral("Pan (right drag)"), after([&m] { m.leftDragOrbits = false; }), !m.leftDragOrbits),
        toolButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in (wheel)"), [&m] { m.zoom(0.8); }, false),
        toolButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out (wheel)"), [&m] { m.zoom(1.25); }, false),
        toolButton(QStringLiteral("fit_screen"), QStringLiteral("Frame all (Home)"), [&m] { m.frameAll(); }, false),
        toolButton(QStringLiteral("center_focus_strong"), QStringLiteral("Focus on selected (F)"), [&m] { m.focusSelected(); }, false),
    });
}

QWidget* StudioViewport::viewCube()
{
    std::vector<QWidget*> buttons;
    // The presenter preset is offered only when the model has at least one anchor.
    const bool presenter = !model_.anchors().empty();
    for (const auto& [label, preset] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Front"), QStringLiteral("front")},
             {QStringLiteral("Left"), QStringLiteral("left")},
             {QStringLiteral("Right"), QStringLiteral("right")},
             {QStringLiteral("Top"), QStringLiteral("top")},
             {QStringLiteral("Presenter"), QStringLiteral("presenter")}}) {
        if (preset == QLatin1String("presenter") && !presenter)
            continue;
        auto* b = new QToolButton;
        b->setText(label);
        b->setStyleSheet(QStringLiteral("QToolButton{color:white;border:none;padding:6px 8px;font-size:11.5px;"
                                        "background:transparent;border-radius:6px;}"
                                        "QToolButton:hover{background:rgba(255,255,255,40);}"));
        // preset refers into a vector that dies with the loop, so the click handler keeps its own
        // copy.
        const QString name = preset;
        connect(b, &QToolButton::clicked, this, [this, name] { model_.viewPreset(name); });
        buttons.push_back(b);
    }
    cubeHadPresenter_ = presenter;
    return glass(buttons);
}

void StudioViewport::setTexture(qint64 textureId)
{
    // Never cleared again: from the first texture on, the picture replaces the waiting text for
    // good.
    hasTexture_ = true;
    picture_->setTextureId(textureId);
    refresh();
}

void StudioViewport::refresh()
{
    picture_->setVisible(hasTexture_);
    waiting_->setVisible(!hasTexture_);
    // Before the first texture the waiting text already fills this role, so the loading badge
    // stays away. The error badge below does not depend on the texture, as loading can fail before
    // any frame arrives.
    loadingBadge_->setVisible(hasTexture_ && model_.engineState == QLatin1String("loading"));
    errorBadge_->setVisible(model_.engineState == QLatin1String("error"));
    placingBadge_->setVisible(!model_.placing.isEmpty());
    box_->setCursor(model_.placing.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
    // A bar is made anew when what it shows changes (the marked tool, the presenter
    // button); every edit refreshes the viewport, and each new bar styles its buttons.
    // Later: refresh may run inside a click of one of these buttons.
    if (!tools_ || toolsOrbit_ != model_.leftDragOrbits) {
        if (tools_) {
            // Hidden at once, because deleteLater leaves the old bar alive until the event loop
            // runs and it would show beside the new one.
            tools_->hide();
            tools_->deleteLater();
        }
        tools_ = viewTools();
        tools_->setParent(box_);
    }
    // Compares two truth values: with the flag false and a first anchor added, false != true
    // rebuilds the bar with the presenter button; further anchors leave it alone.
    if (!cube_ || cubeHadPresenter_ != !model_.anchors().empty()) {
        if (cube_) {
            cube_->hide();
            cube_->deleteLater();
        }
        cube_ = viewCube();
        cube_->setParent(box_);
    }
    // setParent leaves a widget hidden, so a new bar needs an explicit show. For a bar that was
    // kept this does nothing.
    tools_->show();
    cube_->show();
    placeFloating();
    overlay_->update();
}

void StudioViewport::repaintOverlay()
{
    overlay_->update();
}

// Takes ownership of the bar. The previous one is hidden now and deleted once control is back in
// the event loop, so a caller must not hold on to it. Null just removes the current bar.
void StudioViewport::setAddBar(QWidget* bar)
{
    if (addBar_) {
        addBar_->hide();
        addBar_->deleteLater();
    }
    addBar_ = bar;
    if (addBar_) {
        addBar_->setParent(box_);
        addBar_->show();
    }
    placeFloating();
}

void StudioViewport::resizeEvent(QResizeEvent*)
{
    layoutBox();
}

void StudioViewport::layoutBox()
{
    // A zero, negative or NaN aspect falls back to 16:9, which also keeps the division below
    // valid.
    const double a = aspect_ > 0 ? aspect_ : 16.0 / 9.0;
    int w = width(), h = int(w / a);
    // Full width is tried first, then full height if that is too tall. At 1000 x 400 and 16:9 the
    // first try gives a height of 562, so the box becomes 711 x 400 and is centred at x = 144.
    if (h > height()) {
        h = height();
        w = int(h * a);
    }
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    // Kept equal to the box, so the model's view size and the pointer positions share one pixel
    // space.
    model_.viewSize = QSizeF(w, h);
    picture_->setGeometry(box_->rect());
    dropFrame_->setGeometry(box_->rect());
    waiting_->setGeometry(box_->rect());
    overlay_->setGeometry(box_->rect());
    // Comes after the box has its new geometry, since the bars are placed from its rectangle.
    placeFloating();
}

void StudioViewport::placeFloating()
{
    const QRect r = box_->rect();
    // A negative y means centred vertically as well. Raising keeps the widget above the overlay
    // and the picture, and a later call ends up above an earlier one.
    auto centre = [&](QWidget* w, int y) {
        w->adjustSize();
        w->move((r.width() - w->width()) / 2, y < 0 ? (r.height() - w->height()) / 2 : y);
        w->raise();
    };
    centre(loadingBadge_, -1);
    centre(errorBadge_, -1);
    // Clears the tool bar: that starts at 8 and is 40 high (32 for a button plus margins of 4 and
    // 4), so it ends at 48.
    centre(placingBadge_, 52);
    if (tools_) {
        tools_->adjustSize();
        tools_->move(8, 8);
        tools_->raise();
    }
    if (cube_) {
        cube_->adjustSize();
        cube_->move(r.width() - cube_->width() - 8, 8);
        cube_->raise();
    }
    if (addBar_) {
        addBar_->adjustSize();
        // Measured up from the bottom edge, so the bar has to have its final height first.
        addBar_->move((r.width() - addBar_->width()) / 2, r.height() - addBar_->height() - 10);
        addBar_->raise();
    }
}

// Returns true for any data of the add-bar format, even when no drop callback is set; null or
// other data gives false.
bool StudioViewport::dropItem(const QMimeData* data, QPointF pointer)
{
    if (!data || !data->hasFormat(kAddMime))
        return false;
    const QString kind = QString::fromUtf8(data->data(kAddMime));
    const QStringList hot = QString::fromLatin1(data->data(kHotSpotMime)).split(QLatin1Char(','));
    // Without a well-formed "x,y" pair the disc counts as held at its centre, and the correction
    // below cancels out. With the pointer at (100, 100) and a hot spot of (10, 30) the item lands
    // at (112, 92).
    const QPointF hotSpot = hot.size() == 2 ? QPointF(hot[0].toDouble(), hot[1].toDouble()) : QPointF(22, 22);
    // The item lands at the centre of the disc the pointer carried, not at the pointer.
    if (pointer_.drop)
        pointer_.drop(kind, pointer - hotSpot + QPointF(22, 22));
    return true;
}

bool StudioViewport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this type instead of a press, so both go to
    // down and every release has its matching down.
    case QEvent::MouseButtonDblClick:
        if (pointer_.down)
            pointer_.down(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        if (pointer_.move)
            pointer_.move(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        if (pointer_.up)
            pointer_.up(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Wheel:
        if (pointer_.wheel)
            pointer_.wheel(static_cast<QWheelEvent*>(event));
        // An unaccepted wheel event would travel on to the parent widgets and could scroll
        // something there too.
        event->accept();
        return true;
    case QEvent::DragEnter:
    // Enter and move events both derive from QDropEvent, so one cast serves both. Foreign data
    // returns false and is left to the box's default handling, with no frame shown.
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(event);
        if (!d->mimeData()->hasFormat(kAddMime))
            return false;
        d->acceptProposedAction();
        dropFrame_->show();
        dropFrame_->raise();
        return true;
    }
    case QEvent::DragLeave:
        dropFrame_->hide();
        return true;
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(event);
        // A drop is not followed by a leave event, so the frame has to be hidden here too, whether
        // or not the data is taken.
        dropFrame_->hide();
        if (!dropItem(d->mimeData(), d->position()))
            return false;
        d->acceptProposedAction();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
