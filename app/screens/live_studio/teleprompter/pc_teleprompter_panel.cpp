/*
 * Floats the teleprompter page over the studio's desk as a child widget found by its object name,
 * so opening it again raises the panel already there. Mouse events on the drag bar and the corner
 * reach eventFilter, which turns them into a wanted rectangle, and place() clamps that rectangle
 * to the desk; a desk resize takes the same path with the current geometry. Closing goes through
 * closePanel(), from the bar's button or the page's own close hook: it takes back the leave guard,
 * hides the panel and deletes it on a later turn of the event loop.
 */
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"

#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/themed_style.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kPanelName = "pcTeleprompterPanel";

} // namespace

// Returns null when the screen, its desk frame or the desk widget is missing, so callers need only
// one check. The search covers direct children only, which is why the panel must be parented to
// the desk itself.
PcTeleprompterPanel* PcTeleprompterPanel::of(const LiveStudio* screen)
{
    StudioDesk* frame = screen ? screen->deskFrame() : nullptr;
    QWidget* desk = frame ? frame->deskWidget() : nullptr;
    return desk ? desk->findChild<PcTeleprompterPanel*>(QLatin1String(kPanelName), Qt::FindDirectChildrenOnly) : nullptr;
}

PcTeleprompterPanel* PcTeleprompterPanel::open(LiveStudio* screen)
{
    if (!screen || !screen->deskFrame())
        return nullptr;
    PcTeleprompterPanel* panel = of(screen);
    if (!panel) {
        QWidget* desk = screen->deskFrame()->deskWidget();
        panel = new PcTeleprompterPanel(screen, desk);
        const QRect area = desk->rect();
        // The first place is near the desk's top right corner, two thirds of its height. On a 1600
        // by 900 desk the left edge is 1599 - 520 - 24 = 1055, the top is 72 and the height is
        // 600; place() then fits this to smaller desks.
        panel->place(QRect(area.right() - 520 - 24, area.top() + 72, 520, std::max(kMinHeight, area.height() * 2 / 3)));
    }
    panel->show();
    panel->raise();
    return panel;
}

PcTeleprompterPanel::PcTeleprompterPanel(LiveStudio* screen, QWidget* desk)
    : QFrame(desk)
    , screen_(screen)
{
    setObjectName(QLatin1String(kPanelName));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The page inside is the application's teleprompter page, in the application's theme
    // whatever look the desk has: its ground is the theme's surface, not the desk's
    // window colour, and it follows the theme when it changes.
    setProperty(ThemedStyle::kOwnLook, false);
    ThemedStyle::set(this, QStringLiteral("#pcTeleprompterPanel{background:@surface;border:1px solid @outline;border-radius:8px;}"));
    ThemedStyle::follow(this, [this] { setPalette(QApplication::palette()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(buildBar());

    TeleprompterPcScreen::Hooks hooks = TeleprompterPcScreen::defaultHooks();
    QPointer<PcTeleprompterPanel> self(this);
    // The page's close request comes from inside the page, so it ends in deleteLater() rather than
    // a direct delete, which would destroy the page while its own code is running.
    hooks.closeTop = [self] {
        if (self)
            self->closePanel();
    };
    auto* page = new TeleprompterPcScreen(this, std::move(hooks));
    page_ = page;
    layout->addWidget(page, 1);
    // Built after the page so that it stacks above it as the later sibling. It is in no layout, so
    // place() has to position it by hand.
    corner_ = buildCorner();

    // The studio holds every leave; the page hears it, to ask about its running output.
    leaveGuard_ = Navigator::addLeaveGuard(screen, {[] { return true; }, [self] {
                                                        if (self && self->page()) {
                                                            auto asking = self->page()->onLeaveHeld();
                                                            Q_UNUSED(asking);
                                                        }
                                                    }});
    // The filter on the desk is how the panel learns that the desk has shrunk. Qt drops the filter
    // by itself when the panel is destroyed.
    desk->installEventFilter(this);
}

QWidget* PcTeleprompterPanel::buildBar()
{
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("pcTeleprompterBar"));
    bar_->setCursor(Qt::SizeAllCursor);
    ThemedStyle::set(bar_, QStringLiteral("#pcTeleprompterBar{background:@surfaceContainerHigh;border-top-left-radius:8px;"
                                          "border-top-right-radius:8px;} QLabel{color:@onSurface;font-weight:600;}"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(12, 6, 6, 6);
    row->addWidget(new QLabel(tr("Teleprompter"), bar_));
    row->addStretch(1);
    auto* close = new QPushButton(tr("Close panel"), bar_);
    close->setObjectName(QStringLiteral("pcTeleprompterClose"));
    close->setCursor(Qt::ArrowCursor);
    connect(close, &QPushButton::clicked, this, &PcTeleprompterPanel::closePanel);
    row->addWidget(close);
    bar_->installEventFilter(this);
    return bar_;
}

QWidget* PcTeleprompterPanel::buildCorner()
{
    auto* corner = new QWidget(this);
    corner->setObjectName(QStringLiteral("pcTeleprompterCorner"));
    corner->setFixedSize(16, 16);
    corner->setCursor(Qt::SizeFDiagCursor);
    corner->setStyleSheet(QStringLiteral("#pcTeleprompterCorner{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                         "stop:0.55 transparent,stop:0.56 #6b6f7b);}"));
    corner->installEventFilter(this);
    return corner;
}

TeleprompterPcScreen* PcTeleprompterPanel::page() const
{
    // The cast holds because the constructor stores nothing but a TeleprompterPcScreen here; the
    // result is null once that page is gone.
    return static_cast<TeleprompterPcScreen*>(page_.data());
}

void PcTeleprompterPanel::closePanel()
{
    if (screen_)
        Navigator::removeLeaveGuard(screen_, leaveGuard_);
    leaveGuard_ = 0;
    hide();
    // The page goes with the panel; its destructor closes its output.
    deleteLater();
}

void PcTeleprompterPanel::place(QRect wanted)
{
    const QWidget* desk = parentWidget();
    if (!desk)
        return;
    const QRect area = desk->rect();
    // Never narrower than the page's rows need (the rundown's buttons, the transport bar):
    // a narrower panel would cut them at the right edge.
    const QMargins edge = layout() ? layout()->contentsMargins() : QMargins();
    // The layout's margins are added to the page's need: a page asking for 500 pixels gives 500 +
    // 1 + 1 = 502, which beats kMinWidth of 360.
    const int minWidth = std::max(kMinWidth, page_ ? page_->minimumSizeHint().width() + edge.left() + edge.right() : 0);
    // std::clamp needs a low bound no higher than the high one, so the minimum gives way on a
    // small desk: a desk 300 wide gets a panel 300 wide, not 360.
    wanted.setWidth(std::clamp(wanted.width(), std::min(minWidth, area.width()), area.width()));
    wanted.setHeight(std::clamp(wanted.height(), std::min(kMinHeight, area.height()), area.height()));
    // The size must be settled before the position, as the bounds depend on it. QRect::right() is
    // one less than left plus width, hence the + 1: a panel 400 wide on a desk 1000 wide can start
    // anywhere from 0 to 600.
    wanted.moveLeft(std::clamp(wanted.left(), area.left(), area.right() + 1 - wanted.width()));
    wanted.moveTop(std::clamp(wanted.top(), area.top(), area.bottom() + 1 - wanted.height()));
    setGeometry(wanted);
    if (corner_)
        corner_->move(width() - corner_->width() - 2, height() - corner_->height() - 2);
}

bool PcTeleprompterPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            place(geometry());
        // False lets the desk handle its own events as usual; the panel only listens.
        return false;
    }
    if (watched != bar_ && watched != corner_)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Global coordinates are used because the bar and the corner move under the pointer during
        // the drag, which would shift local ones.
        pressAt_ = mouse->globalPosition().toPoint();
        pressGeometry_ = geometry();
        raise();
        return true;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // The distance is taken from the press, not from the last move. A drag past the desk's
        // edge is clamped without losing track, so the panel meets the pointer again on the way
        // back.
        const QPoint delta = mouse->globalPosition().toPoint() - pressAt_;
        // The bar shifts the whole rectangle; the corner keeps the top left point and changes the
        // size. From 520 by 600, a corner drag of 40 right and 20 up asks for 560 by 580.
        if (watched == bar_)
            place(pressGeometry_.translated(delta));
        else
            place(QRect(pressGeometry_.topLeft(), pressGeometry_.size() + QSize(delta.x(), delta.y())));
        return true;
    }
    default:
        return false;
    }
}
