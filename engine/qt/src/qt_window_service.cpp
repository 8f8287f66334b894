/*
 * Shows pictures supplied by native code in top-level Qt widgets and reports mouse, key, resize
 * and close events back through one handler per window. Windows are known to callers by id: the
 * widgets are used only on the UI thread, while present() may run on another thread because it
 * touches nothing but the mutex-guarded frame map. It stores the newest picture in a frame shared
 * with the widget and queues a repaint. Geometry is given in Qt's logical units, whereas pictures,
 * pointer positions and reported surface sizes are in device pixels. Each window remembers its
 * requested placement so that it can follow screens as they come and go.
 */
#include "engine_qt/qt_window_service.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace engine_qt {

// The newest picture of one window, handed over from any thread.
struct SurfaceFrame {
    // Held only while the image handle is swapped or copied, so painting and presenting barely
    // wait for each other.
    std::mutex mutex;
    QImage image;
};

// A frameless, stay-on-top window that paints its newest picture 1:1 in device pixels
// and reports the mouse to the native side.
class SurfaceWindow final : public QWidget {
public:
    SurfaceWindow(std::shared_ptr<SurfaceFrame> frame, bool resizable, const engine::WindowStyle& style,
                  engine::WindowEventHandler handler)
        : QWidget(nullptr, flagsFor(style)), frame_(std::move(frame)), resizable_(resizable), style_(style),
          handler_(std::move(handler))
    {
        // A window that takes no keys must not pull the focus away from the main window when it
        // appears.
        if (!style.takesKeys)
            setAttribute(Qt::WA_ShowWithoutActivating);
        // Keeps this window out of Qt's decision to quit when the last window closes.
        setAttribute(Qt::WA_QuitOnClose, false);
        // Qt then skips erasing the background, so paintEvent has to cover every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(style.takesKeys ? Qt::StrongFocus : Qt::NoFocus);
        // Without tracking, Qt sends move events only while a button is held down.
        setMouseTracking(true);
    }

    // Static because it runs in the base-class initialiser, before the members exist.
    static Qt::WindowFlags flagsFor(const engine::WindowStyle& style)
    {
        Qt::WindowFlags flags = Qt::Window;
        if (!style.decorated)
            flags |= Qt::FramelessWindowHint;
        if (style.stayOnTop)
            flags |= Qt::WindowStaysOnTopHint;
        if (!style.takesKeys)
            flags |= Qt::WindowDoesNotAcceptFocus;
        return flags;
    }

    void dropHandler() { handler_ = nullptr; }
    // Where the owner asked the window to be, kept for when the screens change.
    void setPlacement(const engine::WindowPlacement& placement) { placement_ = placement; }
    const engine::WindowPlacement& placement() const { return placement_; }
    bool resizable() const { return resizable_; }
    double ratio() const { return devicePixelRatioF(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image;
        {
            std::lock_guard lock(frame_->mutex);
            // Copies only the handle, as QImage shares its pixels. A picture presented during
            // painting replaces the one in the frame and leaves this one intact.
            image = frame_->image;
        }
        QPainter p(this);
        // Covers the area outside the picture, such as just after the window has grown, and
        // everything before the first picture.
        p.fillRect(rect(), Qt::black);
        if (!image.isNull()) {
            // Makes one image pixel cover one device pixel: at ratio 2 an 800x600 picture fills
            // 400x300 logical units. Only the local copy is changed.
            image.setDevicePixelRatio(devicePixelRatioF());
            p.drawImage(0, 0, image);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { pointer(engine::WindowEvent::Kind::Press, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { pointer(engine::WindowEvent::Kind::Release, e); }
    void mouseMoveEvent(QMouseEvent* e) override { pointer(engine::WindowEvent::Kind::Move, e); }
    void leaveEvent(QEvent*) override { emitEvent({engine::WindowEvent::Kind::Leave}); }
    void wheelEvent(QWheelEvent* e) override
    {
        engine::WindowEvent ev{engine::WindowEvent::Kind::Wheel};
        // Scaled to device pixels and cut to whole numbers: 100.5 at ratio 1.5 is 150.75 and is
        // reported as 150.
        ev.x = int32_t(e->position().x() * devicePixelRatioF());
        ev.y = int32_t(e->position().y() * devicePixelRatioF());
        // In eighths of a degree, so one notch of a common mouse wheel is 120.
        ev.wheelDelta = e->angleDelta().y();
        emitEvent(ev);
    }
    void resizeEvent(QResizeEvent*) override
    {
        engine::WindowEvent ev{engine::WindowEvent::Kind::Resize};
        ev.width = int32_t(width() * devicePixelRatioF());
        ev.height = int32_t(height() * devicePixelRatioF());
        emitEvent(ev);
    }
    // Only the service destroys these windows: a close from the window manager is refused
    // (a decorated window tells its owner, who destroys it).
    // The application's own close (quitting closes every window first, and one refusal
    // cancels the quit) goes through, or the process could never end while one is open.
    void closeEvent(QCloseEvent* e) override
    {
        if (e->spontaneous()) {
            e->ignore();
            if (style_.decorated)
                emitEvent({engine::WindowEvent::Kind::Closed});
        } else {
            e->accept();
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!style_.takesKeys) {
            QWidget::keyPressEvent(e);
            return;
        }
        engine::WindowEvent ev{engine::WindowEvent::Kind::Key};
        // Escape is tested before the text. Other keys report the first UTF-16 unit of their text,
        // so a capital A gives 65, and a key without text gives 0.
        ev.key = e->key() == Qt::Key_Escape ? engine::WindowEvent::kKeyEscape
                 : e->text().isEmpty()      ? 0
                                            : int32_t(e->text().at(0).unicode());
        emitEvent(ev);
    }

private:
    void pointer(engine::WindowEvent::Kind kind, QMouseEvent* e)
    {
        engine::WindowEvent ev{kind};
        ev.x = int32_t(e->position().x() * devicePixelRatioF());
        ev.y = int32_t(e->position().y() * devicePixelRatioF());
        // Move events carry no button of their own and so report 0, even during a drag.
        ev.button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2
                    : e->button() == Qt::MiddleButton                                ? 3
                                                                                     : 0;
        emitEvent(ev);
    }
    void emitEvent(const engine::WindowEvent& ev)
    {
        if (handler_) {
            engine::WindowEventHandler keep = handler_; // the handler may destroy this window
            keep(ev);
        }
    }

    std::shared_ptr<SurfaceFrame> frame_;
    // Holds the request, not the present position: a window moved to the primary screen keeps the
    // id of its own screen here and can return to it.
    engine::WindowPlacement placement_;
    bool resizable_;
    engine::WindowStyle style_;
    engine::WindowEventHandler handler_;
};

namespace {

// Falls back to the primary screen for an unknown id; the result is null only when there is no
// screen at all.
QScreen* screenById(const std::string& id)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name().toStdString() == id)
            return s;
    return QGuiApplication::primaryScreen();
}

// Records the request first, so that it is kept even when no screen is available to apply it to.
void place(SurfaceWindow* w, const engine::WindowPlacement& placement)
{
    w->setPlacement(placement);
    if (placement.fullScreen) {
        QScreen* screen = screenById(placement.screenId);
        if (!screen)
            return;
        w->setGeometry(screen->geometry());
        // The native window exists only once the widget has been created on the platform, so a new
        // widget has none here.
        if (w->windowHandle())
            w->windowHandle()->setScreen(screen);
        // A hidden window stays hidden; createStyledWindow shows it after placing it.
        if (w->isVisible())
            w->showFullScreen();
        return;
    }
    // Has to come before setGeometry, because leaving full screen restores an earlier geometry
    // that would otherwise override the new one.
    if (w->isFullScreen())
        w->showNormal();
    // A width or height of zero or less is raised to 1.
    w->setGeometry(placement.x, placement.y, std::max(1, placement.width), std::max(1, placement.height));
}

} // namespace

QtWindowService::QtWindowService() : context_(std::make_unique<QObject>())
{
    // A full-screen window keeps to the screen it was asked for: a screen that comes
    // (back) takes its windows again, and a window whose screen went fills the primary
    // one instead of a place no screen shows. Removal is followed a turn later, once the
    // toolkit has taken the screen out of its list.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Using context_ as the receiver ends these connections when the service is destroyed, so the
    // captured pointer is not used afterwards.
    QObject::connect(app, &QGuiApplication::screenAdded, context_.get(), [this] { followScreens(); });
    QObject::connect(app, &QGuiApplication::screenRemoved, context_.get(), [this] {
        QMetaObject::invokeMethod(context_.get(), [this] { followScreens(); }, Qt::QueuedConnection);
    });
}

void QtWindowService::followScreens()
{
    for (auto& [id, w] : windows_) {
        // A copy, because place() writes to the window's stored placement while still reading its
        // argument.
        const engine::WindowPlacement wanted = w->placement();
        if (!wanted.fullScreen)
            continue;
        QScreen* target = screenById(wanted.screenId);
        // Windows that already fill their target are left alone.
        if (target && w->geometry() != target->geometry())
            place(w.get(), wanted);
    }
}

QtWindowService::~QtWindowService() { destroyAll(); }

std::vector<engine::ScreenInfo> QtWindowService::screens() const
{
    std::vector<engine::ScreenInfo> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> all = QGuiApplication::screens();
    // Moves the primary screen to the front; the others keep Qt's order.
    if (primary && all.removeOne(primary))
        all.prepend(primary);
    for (QScreen* s : all) {
        engine::ScreenInfo info;
        info.id = s->name().toStdString();
        const QString described = (s->manufacturer() + " " + s->model()).trimmed();
        // A screen without maker and model is named by its place in the list: with one entry
        // already in out, it becomes "Screen 2".
        info.name = described.isEmpty() ? "Screen " + std::to_string(out.size() + 1) : described.toStdString();
        const QRect g = s->geometry();
        info.x = g.x();
        info.y = g.y();
        info.width = g.width();
        info.height = g.height();
        info.devicePixelRatio = s->devicePixelRatio();
        info.primary = s == primary;
        out.push_back(std::move(info));
    }
    return out;
}

int64_t QtWindowService::createWindow(const engine::WindowPlacement& placement, bool resizable,
                                      const std::string& title, engine::WindowEventHandler handler)
{
    return createStyledWindow(placement, resizable, title, engine::WindowStyle{}, std::move(handler));
}

int64_t QtWindowService::createStyledWindow(const engine::WindowPlacement& placement, bool resizable,
                                            const std::string& title, const engine::WindowStyle& style,
                                            engine::WindowEventHandler handler)
{
    // A full-screen request may leave the size at zero, as the screen decides it, while a 320x0
    // window is refused with -1.
    if (!placement.fullScreen && (placement.width < 1 || placement.height < 1))
        return -1;
    if (QGuiApplication::screens().isEmpty())
        return -1;
    auto frame = std::make_shared<SurfaceFrame>();
    // The widget and the frame map share one frame object, which is how present() reaches the
    // window without touching the widget.
    auto window = std::make_unique<SurfaceWindow>(frame, resizable, style, std::move(handler));
    window->setWindowTitle(QString::fromStdString(title));
    place(window.get(), placement);
    // Showing can already deliver events, so the handler may run before the caller has received
    // the id.
    if (placement.fullScreen)
        window->showFullScreen();
    else
        window->show();
    if (style.takesKeys) {
        window->raise();
        window->activateWindow();
    }
    // Taken only after the refusals above, so a failed request uses up no id.
    const int64_t id = nextId_++;
    {
        std::lock_guard lock(framesMutex_);
        frames_[id] = std::move(frame);
    }
    windows_[id] = std::move(window);
    return id;
}

SurfaceWindow* QtWindowService::find(int64_t window) const
{
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

void QtWindowService::setGeometry(int64_t window, const engine::WindowPlacement& placement)
{
    if (SurfaceWindow* w = find(window))
        place(w, placement);
}

// Negative values count as 0, which means no minimum.
void QtWindowService::setMinimumSize(int64_t window, int32_t width, int32_t height)
{
    if (SurfaceWindow* w = find(window))
        w->setMinimumSize(std::max(0, width), std::max(0, height));
}

// Brings the window to the front but does not ask for keyboard focus.
void QtWindowService::show(int64_t window)
{
    if (SurfaceWindow* w = find(window)) {
        w->show();
        w->raise();
    }
}

void QtWindowService::destroy(int64_t window)
{
    {
        // Dropping the frame first makes later present() calls return early. One that has already
        // fetched the frame keeps it alive through its shared pointer, and its queued repaint then
        // finds no window.
        std::lock_guard lock(framesMutex_);
        frames_.erase(window);
    }
    auto it = windows_.find(window);
    if (it == windows_.end())
        return;
    std::unique_ptr<SurfaceWindow> w = std::move(it->second);
    windows_.erase(it);
    // Done before hiding, so that events caused by hide() no longer reach the owner.
    w->dropHandler();
    w->hide();
    w.release()->deleteLater(); // it may be inside one of its own event handlers
}

void QtWindowService::destroyAll()
{
    // Takes the first entry each time, since destroy() erases from the map and would invalidate a
    // running iterator.
    while (!windows_.empty())
        destroy(windows_.begin()->first);
}

void QtWindowService::present(int64_t window, const uint8_t* bgra, int32_t width, int32_t height,
                              int32_t stride)
{
    // The stride may exceed the row size but not fall below it.
    if (!bgra || width < 1 || height < 1 || stride < width * 4)
        return;
    std::shared_ptr<SurfaceFrame> frame;
    {
        std::lock_guard lock(framesMutex_);
        auto it = frames_.find(window);
        if (it == frames_.end())
            return;
        frame = it->second;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Copies row by row to leave out padding: a width of 100 with a stride of 512 copies 400 bytes
    // and skips 112. The caller may reuse its buffer once present() returns.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bgra + size_t(y) * size_t(stride), size_t(width) * 4);
    {
        std::lock_guard lock(frame->mutex);
        frame->image = std::move(image);
    }
    // Widgets may be touched only on the UI thread, so the lookup and update happen there. Several
    // calls before a paint show just the newest picture.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, window] {
            if (SurfaceWindow* w = find(window))
                w->update();
        },
        Qt::QueuedConnection);
}

void QtWindowService::startSystemMove(int64_t window)
{
    SurfaceWindow* w = find(window);
    if (w && w->windowHandle())
        w->windowHandle()->startSystemMove();
}

// Takes the point in device pixels, as pointer events report it, and does nothing when it lies
// away from the border or the window is not resizable.
void QtWindowService::startSystemResize(int64_t window, int32_t x, int32_t y)
{
    SurfaceWindow* w = find(window);
    if (!w || !w->resizable() || !w->windowHandle())
        return;
    // The edges within a few pixels of the point, in device pixels.
    const double r = w->ratio();
    // At ratio 1.5 the border is 12 pixels and a 400-unit window is 600 wide, so x = 590 is past
    // 588 and counts as the right edge. Near a corner two edges are set and the resize is
    // diagonal.
    const int border = int(8 * r);
    const int ww = int(w->width() * r), wh = int(w->height() * r);
    Qt::Edges edges;
    if (x < border)
        edges |= Qt::LeftEdge;
    if (x >= ww - border)
        edges |= Qt::RightEdge;
    if (y < border)
        edges |= Qt::TopEdge;
    if (y >= wh - border)
        edges |= Qt::BottomEdge;
    if (edges)
        w->windowHandle()->startSystemResize(edges);
}

void QtWindowService::setCursor(int64_t window, engine::WindowCursor cursor)
{
    if (SurfaceWindow* w = find(window))
        w->setCursor(cursor == engine::WindowCursor::PointingHand ? Qt::PointingHandCursor
                     : cursor == engine::WindowCursor::Hidden     ? Qt::BlankCursor
                                                                  : Qt::ArrowCursor);
}

bool QtWindowService::surfaceSize(int64_t window, int32_t& width, int32_t& height) const
{
    SurfaceWindow* w = find(window);
    if (!w)
        return false;
    width = int32_t(w->width() * w->ratio());
    height = int32_t(w->height() * w->ratio());
    return true;
}

double QtWindowService::devicePixelRatio(int64_t window) const
{
    SurfaceWindow* w = find(window);
    // An unknown window gets 1.0, so callers can scale by the result without a check.
    return w ? w->ratio() : 1.0;
}

bool QtWindowService::placementHonoured() const
{
    // Wayland does not let a client position its own top-level windows. The prefix test also
    // covers variants such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith("wayland");
}

} // namespace engine_qt
