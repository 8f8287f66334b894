/*
 * Shows a script in a movable, resizable panel over another widget and scrolls it at a set speed.
 * The constructor builds the parts and starts _loadPrefs; the panel stays hidden until that has
 * set loaded_. _play leads through an optional countdown to the scroll timer, whose ticks advance
 * position_ and with it the scroll bar. Buttons and the event filter change the settings, which
 * are saved without waiting and shown again by relayout, applyText and rebuildBar. box_ holds
 * fractions of the area, so the panel scales with it.
 */
#include "app/widgets/teleprompter_overlay.h"

#include "app/services/settings_service.h"
#include "app/utils/logged_task.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_sheet.h"

#include <qcoro/qcorotask.h>

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const QColor kTpAmber(0xFF, 0xB3, 0x00);
const QColor kTpDark(0x2A, 0x2A, 0x2E);

// The reader's time line: a thin bar filled to the reading progress.
class TpProgressBar : public QWidget {
public:
    explicit TpProgressBar(std::function<double()> progress, QWidget* parent)
        : QWidget(parent)
        , progress_(std::move(progress))
    {
        setObjectName(QStringLiteral("progressBar"));
        setFixedHeight(3);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 255, 50));
        // Progress is asked for at each paint, so update() is enough to refresh the bar; the
        // function must give 0 to 1, as nothing here limits it.
        p.fillRect(QRectF(0, 0, width() * progress_(), height()), kTpAmber);
    }

private:
    std::function<double()> progress_;
};

QToolButton* tpRoundButton(ZqIcon::Glyph glyph, const QString& label, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setText(label);
    b->setProperty("glyph", int(glyph));
    return b;
}

void tpMark(QToolButton* b, bool highlighted)
{
    const QColor ink = highlighted ? Qt::black : Qt::white;
    b->setIcon(ZqIcon(ZqIcon::Glyph(b->property("glyph").toInt())).toIcon(18, ink));
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:%2;border:none;border-radius:12px;padding:4px 6px;"
                                    "font-size:10px;min-width:44px}")
                         .arg((highlighted ? kTpAmber : kTpDark).name(), ink.name()));
}

QPushButton* tpSmallButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setFixedSize(28, 24);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:white;border:none;font-size:16px;font-weight:700}"));
    return b;
}

} // namespace

TeleprompterOverlay::TeleprompterOverlay(QString script, bool onAir, QWidget* area)
    : QWidget(area)
    , area_(area)
    , script_(std::move(script))
    , onAir_(onAir)
{
    setObjectName(QStringLiteral("teleprompterOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel paints its own dimmed box; the desk's styles must not fill its parts.
    setStyleSheet(QStringLiteral("QWidget{background:transparent}"));
    hide();   // nothing is drawn before the settings are read
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(kScrollTickMs);
    connect(scrollTimer_, &QTimer::timeout, this, &TeleprompterOverlay::_scrollTick);
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setInterval(kCountdownTickMs);
    connect(countdownTimer_, &QTimer::timeout, this, &TeleprompterOverlay::_countdownTick);
    build();
    if (area_)
        area_->installEventFilter(this);
    // QCoro tasks run at once up to their first suspension, so the widgets that _loadPrefs fills
    // must have been built by now.
    runLogged(_loadPrefs(), "Teleprompter");
}

// A _loadPrefs still waiting holds its own copy of alive_; clearing the flag it points to tells it
// not to touch the members.
TeleprompterOverlay::~TeleprompterOverlay()
{
    *alive_ = false;
}

QRect TeleprompterOverlay::layoutBox(const Box& box, QSize areaSize)
{
    const double w = areaSize.width();
    const double h = areaSize.height();
    // Tested before the clamps: below the minimum the lower bound would pass the area.
    if (w < kMinBoxWidth || h < kMinBoxHeight)
        return QRect(QPoint(0, 0), areaSize);
    const double bw = std::clamp(box.width * w, double(kMinBoxWidth), w);
    const double bh = std::clamp(box.height * h, double(kMinBoxHeight), h);
    // The position is limited after the size, by what the size leaves free: a panel 550 px wide on
    // 1000 px can start at 450 at most.
    const double bl = std::clamp(box.left * w, 0.0, std::max(0.0, w - bw));
    const double top = box.top >= 0 ? box.top * h : double(kAutoTop);
    const double bt = std::clamp(top, 0.0, std::max(0.0, h - bh));
    return QRect(qRound(bl), qRound(bt), qRound(bw), qRound(bh));
}

QSize TeleprompterOverlay::areaSize() const
{
    return area_ ? area_->size() : QSize();
}

// ---- Building ----

void TeleprompterOverlay::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 6, 6);
    column->setSpacing(4);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    header_->setFixedHeight(34);
    header_->setCursor(Qt::SizeAllCursor);
    header_->installEventFilter(this);
    auto* head = new QHBoxLayout(header_);
    head->setContentsMargins(0, 0, 0, 0);
    auto* grip = new QLabel(header_);
    grip->setPixmap(ZqIcon(ZqIcon::Glyph::dragHandle).toIcon(16, QColor(255, 255, 255, 170)).pixmap(16, 16));
    head->addWidget(grip);
    auto* move = new QLabel(tr("Move"), header_);
    move->setStyleSheet(QStringLiteral("color:rgba(255,255,255,170);font-size:11px"));
    head->addWidget(move);
    head->addStretch(1);
    auto* recentre = new QToolButton(header_);
    recentre->setObjectName(QStringLiteral("recentre"));
    recentre->setToolTip(tr("Re-centre"));
    recentre->setIcon(ZqIcon(ZqIcon::Glyph::layers).toIcon(16, Qt::white));
    recentre->setAutoRaise(true);
    connect(recentre, &QToolButton::clicked, this, &TeleprompterOverlay::_resetBox);
    head->addWidget(recentre);
    auto* close = new QToolButton(header_);
    close->setObjectName(QStringLiteral("close"));
    close->setToolTip(tr("Close"));
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(16, Qt::white));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    head->addWidget(close);
    column->addWidget(header_);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(6);
    auto* readerColumn = new QVBoxLayout;
    readerColumn->setSpacing(2);
    reader_ = new QScrollArea(this);
    reader_->setObjectName(QStringLiteral("reader"));
    reader_->setFrameShape(QFrame::NoFrame);
    reader_->setWidgetResizable(true);
    reader_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reader_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reader_->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent}"));
    text_ = new QLabel;
    text_->setObjectName(QStringLiteral("script"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    text_->setContentsMargins(6, 8, 6, 8);
    auto* shadow = new QGraphicsDropShadowEffect(text_);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 200));
    text_->setGraphicsEffect(shadow);
    reader_->setWidget(text_);
    // A manual scroll (wheel) moves the reading position with it.
    connect(reader_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // position_ keeps a fraction that the bar, with its whole numbers, cannot hold. At 10.4 a
        // tick sets the bar to 10; the gap of 0.4 is under 1, so position_ stays. Taking the bar's
        // value each time would drop the fraction and hold slow speeds back.
        if (std::abs(v - position_) >= 1)
            position_ = v;
        refreshReading();
    });
    readerColumn->addWidget(reader_, 1);
    auto* timeLine = new QHBoxLayout;
    timeLine->addStretch(1);
    timeLeft_ = new QLabel(this);
    timeLeft_->setObjectName(QStringLiteral("timeLeft"));
    timeLeft_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,190);font-size:11px"));
    timeLine->addWidget(timeLeft_);
    readerColumn->addLayout(timeLine);
    progressBar_ = new TpProgressBar([this] { return _progress(); }, this);
    readerColumn->addWidget(progressBar_);
    middle->addLayout(readerColumn, 1);

    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("rail"));
    rail->setFixedWidth(36);
    auto* railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(0, 0, 0, 0);
    // Builds one group of the rail. value is a reference to a member pointer, so the new label
    // lands in speedValue_ or fontValue_; the buttons keep copies of step, which must outlive this
    // call. With "speed" the buttons are named speedUp and speedDown.
    auto capsule = [&](ZqIcon::Glyph glyph, const QString& what, QLabel*& value, std::function<void(int)> step) {
        auto* c = new QWidget(rail);
        c->setStyleSheet(QStringLiteral("background:rgba(255,255,255,28);border-radius:16px"));
        auto* v = new QVBoxLayout(c);
        v->setContentsMargins(2, 6, 2, 6);
        v->setSpacing(0);
        auto* icon = new QLabel(c);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background:transparent"));
        icon->setPixmap(ZqIcon(glyph).toIcon(14, Qt::white).pixmap(14, 14));
        v->addWidget(icon);
        QPushButton* plus = tpSmallButton(QStringLiteral("+"), tr("More %1").arg(what), c);
        plus->setObjectName(what + QStringLiteral("Up"));
        connect(plus, &QPushButton::clicked, this, [step] { step(1); });
        v->addWidget(plus, 0, Qt::AlignHCenter);
        value = new QLabel(c);
        value->setAlignment(Qt::AlignCenter);
        value->setStyleSheet(QStringLiteral("background:transparent;color:white;font-size:11px;font-weight:700"));
        v->addWidget(value);
        QPushButton* minus = tpSmallButton(QStringLiteral("\u2212"), tr("Less %1").arg(what), c);
        minus->setObjectName(what + QStringLiteral("Down"));
        connect(minus, &QPushButton::clicked, this, [step] { step(-1); });
        v->addWidget(minus, 0, Qt::AlignHCenter);
        railColumn->addWidget(c);
    };
    capsule(ZqIcon::Glyph::play, QStringLiteral("speed"), speedValue_, [this](int d) { _bumpSpeed(d); });
    capsule(ZqIcon::Glyph::text, QStringLiteral("font"), fontValue_, [this](int d) { _bumpFont(d); });
    railColumn->addStretch(1);
    middle->addWidget(rail);
    column->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    auto* barScroll = new QScrollArea(this);
    barScroll->setFrameShape(QFrame::NoFrame);
    barScroll->setWidgetResizable(true);
    barScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    barScroll->setFixedHeight(52);
    barScroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent}"));
    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("controlBar"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    struct Spec {
        const char* name;
        ZqIcon::Glyph glyph;
        std::function<void()> act;
    };
    // The names become object names, under which rebuildBar finds the buttons again; a name
    // changed here alone would leave its button without text and icon.
    const Spec specs[] = {
        {"edit", ZqIcon::Glyph::edit, [this] { if (onEdit) onEdit(); }},
        {"top", ZqIcon::Glyph::arrowUp, [this] { _resetToTop(); }},
        {"play", ZqIcon::Glyph::play, [this] { playing_ ? _pause() : _play(); }},
        {"align", ZqIcon::Glyph::listNumbered, [this] { _toggleAlign(); }},
        {"countdown", ZqIcon::Glyph::record, [this] { _cycleCountdown(); }},
        {"auto", ZqIcon::Glyph::check, [this] { _toggleAutoStart(); }},
        {"display", ZqIcon::Glyph::eye, [this] { runLogged(_openTuner(), "Teleprompter"); }},
    };
    for (const Spec& s : specs) {
        QToolButton* b = tpRoundButton(s.glyph, QString(), bar_);
        b->setObjectName(QLatin1String(s.name));
        connect(b, &QToolButton::clicked, this, s.act);
        row->addWidget(b);
    }
    row->addStretch(1);
    barScroll->setWidget(bar_);
    bottom->addWidget(barScroll, 1);
    resizeHandle_ = new QWidget(this);
    resizeHandle_->setObjectName(QStringLiteral("resizeHandle"));
    resizeHandle_->setFixedSize(40, 40);
    resizeHandle_->setCursor(Qt::SizeFDiagCursor);
    resizeHandle_->installEventFilter(this);
    bottom->addWidget(resizeHandle_, 0, Qt::AlignBottom);
    column->addLayout(bottom);

    // Over the reader and sized with it, so the number stays centred on the text.
    countdownMark_ = new QLabel(reader_);
    reader_->installEventFilter(this);
    countdownMark_->setObjectName(QStringLiteral("countdownMark"));
    countdownMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    countdownMark_->setAlignment(Qt::AlignCenter);
    countdownMark_->setStyleSheet(QStringLiteral("color:white;font-size:72px;font-weight:900;background:transparent"));
    countdownMark_->hide();
    rebuildBar();
}

void TeleprompterOverlay::rebuildBar()
{
    auto set = [this](const char* name, const QString& label, bool highlighted) {
        if (auto* b = bar_->findChild<QToolButton*>(QLatin1String(name))) {
            b->setText(label);
            tpMark(b, highlighted);
        }
    };
    set("edit", tr("Edit"), false);
    set("top", tr("Top"), false);
    // The glyph must be swapped before the set call below, since tpMark reads the property to draw
    // the icon.
    if (auto* play = bar_->findChild<QToolButton*>(QStringLiteral("play")))
        play->setProperty("glyph", int(playing_ ? ZqIcon::Glyph::stop : ZqIcon::Glyph::play));
    set("play", playing_ ? tr("Pause") : tr("Play"), playing_);
    set("align", alignLeft_ ? tr("Left") : tr("Center"), false);
    set("countdown", countdown_ > 0 ? QStringLiteral("%1s").arg(countdown_) : tr("Off"), false);
    set("auto", autoStart_ ? tr("Auto") : tr("Manual"), autoStart_);
    set("display", tr("Display"), false);
    speedValue_->setText(QString::number(qRound(speed_)));
    fontValue_->setText(QString::number(qRound(fontSize_)));
    countdownMark_->setVisible(countdownLeft_ >= 1);
    countdownMark_->setText(QString::number(countdownLeft_));
    countdownMark_->raise();
}

void TeleprompterOverlay::applyText()
{
    // Escaping comes first: it makes markup characters in the script show as plain text, and done
    // after the line breaks are put in, it would turn those tags into visible text too.
    QString html = script_.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    text_->setText(QStringLiteral("<div style='line-height:150%'>") + html + QStringLiteral("</div>"));
    text_->setAlignment(Qt::AlignTop | (alignLeft_ ? Qt::AlignLeft : Qt::AlignHCenter));
    text_->setStyleSheet(QStringLiteral("color:white;font-weight:600;font-size:%1px;background:transparent").arg(qRound(fontSize_)));
}

// Does nothing before the settings are in, as box_ does not yet hold the saved place; _loadPrefs
// calls it once loaded_ is set.
void TeleprompterOverlay::relayout()
{
    if (!loaded_)
        return;
    setGeometry(layoutBox(box_, areaSize()));
    raise();
}

void TeleprompterOverlay::paintEvent(QPaintEvent*)
{
    if (!loaded_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // dim_ is the opacity of the black: 0.4 gives an alpha of 102 and 1.0 gives 255.
    p.setBrush(QColor(0, 0, 0, qRound(255 * dim_)));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    if (resizeHandle_) {
        // The corner's grip: three short diagonal strokes.
        const QRectF g = QRectF(resizeHandle_->geometry()).adjusted(12, 12, -8, -8);
        p.setPen(QPen(QColor(255, 255, 255, 150), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(g.right() - i * 6, g.bottom()), QPointF(g.right(), g.bottom() - i * 6));
    }
}

// Watches the area, the reader, the header and the resize handle. Events of the area and the
// reader are only observed and passed on; left-button gestures on the header and the handle are
// consumed, the header moving the panel and the handle resizing it.
bool TeleprompterOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize) {
        relayout();
        return false;
    }
    // Parts the desk builds later would otherwise cover the panel: it goes back on top
    // once per turn of the loop.
    if (watched == area_ && event->type() == QEvent::ChildAdded && !raiseQueued_) {
        // The raise is put off because ChildAdded can arrive while the child is still under
        // construction and not yet at its place in the stack.
        raiseQueued_ = true;
        QPointer<TeleprompterOverlay> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            self->raiseQueued_ = false;
            self->raise();
        });
        return false;
    }
    if (watched == reader_ && event->type() == QEvent::Resize) {
        countdownMark_->setGeometry(reader_->rect());
        return false;
    }
    if (watched != header_ && watched != resizeHandle_)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        gestureOn_ = static_cast<QWidget*>(watched);
        // Global coordinates, because the header and the handle move with the panel: in their own
        // coordinates the reference point would shift with it.
        gestureFrom_ = mouse->globalPosition().toPoint();
        return true;
    case QEvent::MouseMove: {
        if (gestureOn_ != watched)
            return false;
        const QPoint now = mouse->globalPosition().toPoint();
        const QPoint delta = now - gestureFrom_;
        // Each move is measured from the one before, so _dragBy and _resizeBy get single steps,
        // not the distance from the press.
        gestureFrom_ = now;
        if (watched == header_)
            _dragBy(delta);
        else
            _resizeBy(delta);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (gestureOn_ != watched)
            return false;
        gestureOn_ = nullptr;
        _endGesture();
        return true;
    default:
        return false;
    }
}

// ---- Settings ----

QCoro::Task<void> TeleprompterOverlay::_loadPrefs()
{
    // A copy that outlives the overlay, which may be destroyed during one of the waits. No member
    // is touched between here and the test after the last wait; using one in between would need a
    // test of its own.
    auto alive = alive_;
    auto speed = SettingsService::getTeleprompterSpeed();
    const double s = co_await speed;
    auto font = SettingsService::getTeleprompterFontSize();
    const double f = co_await font;
    auto dim = SettingsService::getTeleprompterOpacity();
    const double d = co_await dim;
    auto countdown = SettingsService::getTeleprompterCountdown();
    const int c = co_await countdown;
    auto autoStart = SettingsService::getTeleprompterAutoStart();
    const bool a = co_await autoStart;
    auto align = SettingsService::getTeleprompterAlign();
    const QString al = co_await align;
    auto box = SettingsService::getTeleprompterBox();
    const std::array<double, 4> b = co_await box;
    if (!*alive)
        co_return;
    // Stored values are forced into the ranges the buttons use; a countdown other than 3, 5 or 10
    // becomes off, because _cycleCountdown knows just these stops.
    speed_ = std::clamp(s, 10.0, 120.0);
    fontSize_ = std::clamp(f, 18.0, 56.0);
    dim_ = std::clamp(d, 0.4, 1.0);
    countdown_ = (c == 3 || c == 5 || c == 10) ? c : 0;
    autoStart_ = a;
    alignLeft_ = al == QLatin1String("left");
    box_ = Box{b[0], b[1], b[2], b[3]};
    // The order matters: relayout returns early until loaded_ is set, and refreshReading gives 0 s
    // left until the panel is visible.
    loaded_ = true;
    applyText();
    rebuildBar();
    relayout();
    show();
    refreshReading();
    // A change to on air during loading was only stored by setOnAir, so it is taken up here. The
    // start waits one turn of the event loop to let the text be laid out; a tick that finds a
    // scroll range of 0 takes the script as read and stops.
    if (onAir_) {
        QPointer<TeleprompterOverlay> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->_autoRoll();
        });
    }
}

void TeleprompterOverlay::_bumpSpeed(int direction)
{
    speed_ = std::clamp(speed_ + 5.0 * direction, 10.0, 120.0);
    runLogged(SettingsService::setTeleprompterSpeed(speed_), "Teleprompter");
    rebuildBar();
    // The time left depends on the speed, so it has to be worked out again.
    refreshReading();
}

void TeleprompterOverlay::_bumpFont(int direction)
{
    fontSize_ = std::clamp(fontSize_ + 2.0 * direction, 18.0, 56.0);
    runLogged(SettingsService::setTeleprompterFontSize(fontSize_), "Teleprompter");
    applyText();
    rebuildBar();
}

void TeleprompterOverlay::_toggleAlign()
{
    alignLeft_ = !alignLeft_;
    runLogged(SettingsService::setTeleprompterAlign(alignLeft_ ? QStringLiteral("left") : QStringLiteral("center")), "Teleprompter");
    applyText();
    rebuildBar();
}

void TeleprompterOverlay::_cycleCountdown()
{
    // Off, 3, 5, 10 and back to off. The new value counts from the next _play; a countdown under
    // way goes on with its own countdownLeft_.
    countdown_ = countdown_ == 0 ? 3 : countdown_ == 3 ? 5 : countdown_ == 5 ? 10 : 0;
    runLogged(SettingsService::setTeleprompterCountdown(countdown_), "Teleprompter");
    rebuildBar();
}

void TeleprompterOverlay::_toggleAutoStart()
{
    autoStart_ = !autoStart_;
    runLogged(SettingsService::setTeleprompterAutoStart(autoStart_), "Teleprompter");
    rebuildBar();
}

void TeleprompterOverlay::_resetBox()
{
    // 0.225 on each side of a width of 0.55 makes 1, so the panel is centred across; the top of -1
    // asks layoutBox for the automatic place.
    box_ = Box{0.225, -1, 0.55, 0.55};
    _saveBox();
    relayout();
}

void TeleprompterOverlay::_saveBox()
{
    runLogged(SettingsService::setTeleprompterBox(box_.left, box_.top, box_.width, box_.height), "Teleprompter");
}

void TeleprompterOverlay::_dragBy(QPoint delta)
{
    const QSize a = areaSize();
    if (a.width() <= 0 || a.height() <= 0)
        return;
    const double w = a.width();
    const double h = a.height();
    // The automatic -1 must become a real fraction before the step is added: -1 plus a small step
    // would be limited to 0 and the panel would jump to the upper edge.
    if (box_.top < 0)
        box_.top = tolerantClamp(kAutoTop / h, 0.0, 1.0 - box_.height);
    // Pixels become fractions of the area: 50 px on a width of 1000 add 0.05, and a box 0.55 wide
    // stops at 0.45.
    box_.left = std::clamp(box_.left + delta.x() / w, 0.0, std::max(0.0, 1.0 - box_.width));
    box_.top = std::clamp(box_.top + delta.y() / h, 0.0, std::max(0.0, 1.0 - box_.height));
    relayout();
}

void TeleprompterOverlay::_resizeBy(QPoint delta)
{
    const QSize a = areaSize();
    if (a.width() <= 0 || a.height() <= 0)
        return;
    // Only the size changes here. If the box then passes the area's edge, layoutBox moves the
    // panel back inside while the stored left and top stay as they were.
    box_.width = std::clamp(box_.width + delta.x() / double(a.width()), 0.25, 1.0);
    box_.height = std::clamp(box_.height + delta.y() / double(a.height()), 0.2, 1.0);
    relayout();
}

void TeleprompterOverlay::_endGesture()
{
    _saveBox();
}

QCoro::Task<void> TeleprompterOverlay::_openTuner()
{
    // The overlay may go away while the sheet is open, so the slider's handlers test this guarded
    // pointer, and nothing after the wait uses the overlay.
    QPointer<TeleprompterOverlay> self(this);
    auto shown = ZqSheet::show(this, tr("Teleprompter display"), [self](ZqSheet* sheet) -> QWidget* {
        auto* body = new QWidget(sheet);
        auto* v = new QVBoxLayout(body);
        v->addWidget(new QLabel(tr("Background (lower = see camera)"), body));
        auto* slider = new QSlider(Qt::Horizontal, body);
        slider->setObjectName(QStringLiteral("dimSlider"));
        // Whole percent for the 0.4 to 1.0 that _loadPrefs admits: 80 stands for 0.8.
        slider->setRange(40, 100);
        slider->setValue(self ? qRound(self->dim_ * 100) : 80);
        connect(slider, &QSlider::valueChanged, body, [self](int value) {
            if (!self)
                return;
            self->dim_ = value / 100.0;
            self->update();
        });
        connect(slider, &QSlider::sliderReleased, body, [self] {
            if (self)
                runLogged(SettingsService::setTeleprompterOpacity(self->dim_), "Teleprompter");
        });
        v->addWidget(slider);
        auto* tip = new QLabel(tr("Tip: drag the box to move it, and drag its bottom-right corner to resize."), body);
        tip->setWordWrap(true);
        v->addWidget(tip);
        return body;
    });
    co_await shown;
}

// ---- Reading ----

double TeleprompterOverlay::end() const
{
    // The furthest scroll position: the text's height less the visible height, so 0 when the whole
    // script fits.
    return reader_ ? reader_->verticalScrollBar()->maximum() : 0;
}

bool TeleprompterOverlay::_scrollReady() const
{
    // Until the panel is shown and the text has a height, the scroll range says nothing about the
    // script, so ticks do nothing and time and progress read 0.
    return loaded_ && text_ && text_->height() > 0 && isVisible();
}

int TeleprompterOverlay::_secondsLeft() const
{
    if (!_scrollReady() || speed_ <= 0 || end() <= position_)
        return 0;
    // Rounded up, so that 0 appears only at the end: 610 px at 40 px per second take 15.25 s and
    // show as 16.
    return int(std::ceil((end() - position_) / speed_));
}

double TeleprompterOverlay::_progress() const
{
    if (!_scrollReady() || end() <= 0)
        return 0;
    return std::clamp(position_ / end(), 0.0, 1.0);
}

QString TeleprompterOverlay::timeLeftText() const
{
    return tr("%1s left").arg(_secondsLeft());
}

void TeleprompterOverlay::refreshReading()
{
    if (timeLeft_)
        timeLeft_->setText(timeLeftText());
    if (progressBar_)
        progressBar_->update();
}

void TeleprompterOverlay::jumpTo(double y)
{
    position_ = std::clamp(y, 0.0, std::max(0.0, end()));
    reader_->verticalScrollBar()->setValue(qRound(position_));
    // Needed besides the bar's own handler, because the bar emits valueChanged only when its
    // rounded value changes.
    refreshReading();
}

// scrollOn_ is the state that _scrollTick checks, the timer just its clock; with manualTickers_
// set the timer stays off and _scrollTick has to be called directly.
void TeleprompterOverlay::startAutoScroll()
{
    scrollOn_ = true;
    if (!manualTickers_)
        scrollTimer_->start();
}

void TeleprompterOverlay::stopAutoScroll()
{
    scrollOn_ = false;
    scrollTimer_->stop();
}

void TeleprompterOverlay::_scrollTick()
{
    if (!scrollOn_ || !_scrollReady())
        return;
    // The tick that reaches the end leaves playing_ set; the next one comes here, stops the timer
    // and turns the button back to Play. A script that fits the reader has an end() of 0 and stops
    // on its first tick.
    if (position_ >= end()) {
        stopAutoScroll();
        playing_ = false;
        rebuildBar();
        refreshReading();
        return;
    }
    // speed_ is in pixels per second, so a tick adds its share of it, limited to the end.
    // position_ is set before the bar, so that the bar's handler finds them less than 1 apart.
    position_ = std::min(end(), position_ + speed_ * (kScrollTickMs / 1000.0));
    ++ticks_;
    reader_->verticalScrollBar()->setValue(qRound(position_));
    refreshReading();
}

void TeleprompterOverlay::_countdownTick()
{
    if (!countdownOn_)
        return;
    // From 3 the mark shows 3, 2, 1 and the third tick starts the scrolling, so the count lasts as
    // many ticks as its start value.
    if (countdownLeft_ > 1) {
        --countdownLeft_;
        rebuildBar();
        return;
    }
    countdownOn_ = false;
    countdownTimer_->stop();
    countdownLeft_ = 0;
    rebuildBar();
    startAutoScroll();
}

void TeleprompterOverlay::_play()
{
    if (playing_)
        return;
    // A return to the top still running would go on calling jumpTo and pull the text back against
    // the ticks.
    if (toTop_)
        toTop_->stop();
    // Set before the countdown begins, so the button reads Pause during it and a second press
    // cancels it through _pause.
    playing_ = true;
    if (countdown_ > 0 && onAir_) {
        countdownLeft_ = countdown_;
        countdownOn_ = true;
        if (!manualTickers_)
            countdownTimer_->start();
        rebuildBar();
        return;
    }
    countdownLeft_ = 0;
    rebuildBar();
    startAutoScroll();
}

// Ends both phases, as the press may come in the countdown or while scrolling; position_ is kept,
// so the next _play goes on from there.
void TeleprompterOverlay::_pause()
{
    countdownOn_ = false;
    countdownTimer_->stop();
    stopAutoScroll();
    playing_ = false;
    countdownLeft_ = 0;
    rebuildBar();
}

void TeleprompterOverlay::_stop()
{
    _pause();
}

void TeleprompterOverlay::_resetToTop()
{
    _stop();
    if (!toTop_) {
        toTop_ = new QVariantAnimation(this);
        toTop_->setDuration(250);
        toTop_->setEasingCurve(QEasingCurve::OutCubic);
        connect(toTop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { jumpTo(v.toDouble()); });
    }
    toTop_->stop();
    // Both ends must be doubles, because QVariantAnimation interpolates between values of one
    // type.
    toTop_->setStartValue(position_);
    toTop_->setEndValue(0.0);
    toTop_->start();
}

void TeleprompterOverlay::_autoRoll()
{
    if (!autoStart_ || !onAir_)
        return;
    // _play returns at once while playing_ is set, so a reading under way must be stopped before
    // it can begin again from the top.
    _stop();
    jumpTo(0);
    _play();
}

void TeleprompterOverlay::setScript(const QString& script)
{
    // The same text set again must not stop a reading under way.
    if (script == script_)
        return;
    script_ = script;
    _stop();
    applyText();
    // The new text is laid out when the event loop runs, so the jump, and the time left that it
    // refreshes, wait for that.
    QPointer<TeleprompterOverlay> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->jumpTo(0);
    });
}

void TeleprompterOverlay::setOnAir(bool onAir)
{
    // Only the change from off to on starts a reading; going off air leaves a running one alone.
    // Before the settings are in, the flag is just stored, and _loadPrefs acts on it.
    const bool turnedOn = onAir && !onAir_;
    onAir_ = onAir;
    if (turnedOn && loaded_)
        _autoRoll();
}
