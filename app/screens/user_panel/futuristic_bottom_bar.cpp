/*
 * Draws the phone layout's tab bar and reports taps by slot number. The constructor makes one
 * button for each entry of navItems(), with the create button at kCreateSlot and a fading tab
 * elsewhere. A tap only emits tapped(); the selected look moves when the owner calls
 * setCurrentIndex(), which hands the change to the tabs. Colours are read from the theme at every
 * paint.
 */
#include "app/screens/user_panel/futuristic_bottom_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include "app/config/app_theme.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/widgets/glyph_icons.h"

namespace {

// A tab slot: its look between unselected (0) and selected (1) is animated.
class BottomBarTab : public QAbstractButton {
public:
    BottomBarTab(const PanelNavItem& item, QWidget* parent) : QAbstractButton(parent), item_(item), fade_(new QVariantAnimation(this))
    {
        setText(item.label);
        setAccessibleName(item.label);
        setCursor(Qt::PointingHandCursor);
        fade_->setDuration(220);
        QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            level_ = v.toReal();
            update();
        });
    }
    // The fade starts from the present level, so a tab deselected at 0.6 fades from 0.6 to 0
    // without a jump. A tab that is not visible takes its final level at once, so it does not
    // animate when it is first shown.
    void setSelected(bool on)
    {
        if (on == selected_)
            return;
        selected_ = on;
        fade_->stop();
        fade_->setStartValue(level_);
        fade_->setEndValue(on ? 1.0 : 0.0);
        if (isVisible())
            fade_->start();
        else
            level_ = on ? 1.0 : 0.0;
    }
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor dim = c.onSurfaceVariant;
        dim.setAlphaF(0.75);
        // The colour changes over at the halfway point, while the bar and the symbol's size follow
        // the level gradually. The filled symbol and the bold label depend on selected_ and change
        // at once.
        const QColor ink = level_ > 0.5 ? c.primary : dim;
        if (level_ > 0) {
            QColor bar = c.primary;
            bar.setAlphaF(level_);
            p.setPen(Qt::NoPen);
            p.setBrush(bar);
            // The bar grows outwards from the middle: at level 0.5 it is 10 pixels wide and half
            // opaque, at 1 it is 20 wide and solid.
            const qreal w = 20 * level_;
            p.drawRoundedRect(QRectF(width() / 2.0 - w / 2, 4, w, 3), 1.5, 1.5);
        }
        // Whole pixels from 24 to 27; level 0.5 gives 24 + 1 = 25. The top stays at 12, so the
        // largest symbol ends at 39, above the label that starts at 42.
        const int size = 24 + int(3 * level_);
        p.drawPixmap(QPointF(width() / 2.0 - size / 2.0, 12), PanelMenuButton::symbolPixmap(selected_ ? item_.filled : item_.outlined, size, ink));
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(selected_);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 42, width(), 20), Qt::AlignHCenter | Qt::AlignTop, item_.label);
    }

private:
    PanelNavItem item_;
    QVariantAnimation* fade_;
    bool selected_ = false;
    qreal level_ = 0;
};

// Slot 2: the round plus button with "Create" under it.
class BottomBarCreate : public QAbstractButton {
public:
    explicit BottomBarCreate(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Create"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc spans 4 to 44 from the top, leaving two pixels before the label at 46.
        const QRectF disc(width() / 2.0 - 20, 4, 40, 40);
        QLinearGradient g(disc.topLeft(), disc.bottomRight());
        g.setColorAt(0, c.primary);
        // A theme without a tertiary colour ends the gradient in its secondary one.
        g.setColorAt(1, c.tertiary.isValid() ? c.tertiary : c.secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(disc);
        p.setPen(QPen(c.onPrimary, 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF mid = disc.center();
        p.drawLine(mid + QPointF(-9, 0), mid + QPointF(9, 0));
        p.drawLine(mid + QPointF(0, -9), mid + QPointF(0, 9));
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c.primary);
        p.drawText(QRectF(0, 46, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
    }
};

} // namespace

// The position in this list is the tab number, which the sidebar uses too. The create entry must
// therefore stay at kCreateSlot, and a reordering has to be matched in the sidebar's own list of
// tabs.
const std::vector<PanelNavItem>& FuturisticBottomBar::navItems()
{
    static const std::vector<PanelNavItem> items = {
        {QStringLiteral("⌂"), QStringLiteral("home"), QStringLiteral("Home")},
        {QStringLiteral("🗀"), QStringLiteral("folder"), QStringLiteral("Projects")},
        {QStringLiteral("＋"), QStringLiteral("＋"), QStringLiteral("Create")},
        {QStringLiteral("♡"), QStringLiteral("♥"), QStringLiteral("Favourites")},
        {QStringLiteral("⊞"), QStringLiteral("▦"), QStringLiteral("My Frames")},
    };
    return items;
}

FuturisticBottomBar::FuturisticBottomBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("futuristicBottomBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    const auto& items = navItems();
    // Equal stretch shares out the width inside the margins: a bar 368 wide gives (368 - 8) / 5 =
    // 72 to each slot.
    for (int i = 0; i < int(items.size()); ++i) {
        QAbstractButton* slot = i == kCreateSlot ? static_cast<QAbstractButton*>(new BottomBarCreate(this))
                                                 : new BottomBarTab(items[size_t(i)], this);
        slot->setObjectName(QStringLiteral("bottomBarSlot%1").arg(i));
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(slot, &QAbstractButton::clicked, this, [this, i] { emit tapped(i); });
        row->addWidget(slot, 1);
        slots_.push_back(slot);
    }
    // The tabs are not visible yet, so Home takes its selected look without a fade.
    setCurrentIndex(0);
}

// Any number without a tab, such as kCreateSlot, leaves every tab unselected, yet currentIndex()
// still returns it.
void FuturisticBottomBar::setCurrentIndex(int index)
{
    current_ = index;
    for (int i = 0; i < int(slots_.size()); ++i)
        if (i != kCreateSlot)
            static_cast<BottomBarTab*>(slots_[size_t(i)])->setSelected(i == index);
}

void FuturisticBottomBar::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.fillRect(rect(), c.surfaceContainer);
    p.setPen(c.outlineVariant);
    p.drawLine(0, 0, width(), 0);
}
