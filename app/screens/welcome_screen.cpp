/*
 * Builds a landing page in code: three translucent discs at the back, then a column with logo,
 * name, tagline and two buttons. The constructor creates these parts but does not place the
 * column, the discs or size the logo; resizeEvent() does that from the window's size. Each button
 * looks up the Navigator when clicked and pushes the next screen on it. refreshEdition() alone
 * decides whether the second button shows, at the end of construction and again whenever the
 * configuration service reports a change.
 */
#include "app/screens/welcome_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "app/config/app_assets.h"
#include "app/config/reseller_registry.h"
#include "app/screens/account_routes.h"
#include "app/screens/login_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/services/reseller_config_service.h"

namespace {

constexpr int kContentMargin = 32;
// Shared by every WelcomeScreen in the process; while empty, refreshEdition() goes by the
// configuration service.
std::optional<bool> brandOverride;
constexpr int kButtonHeight = 54;

// A faint white disc of the background.
class GlowCircle : public QWidget {
public:
    GlowCircle(int diameter, qreal opacity, QWidget* parent)
        : QWidget(parent)
        , opacity_(opacity)
    {
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(255 * opacity_)));
        p.drawEllipse(rect());
    }

private:
    qreal opacity_;
};

// The logo, square, inside a circle with a soft blue glow.
class LogoBadge : public QWidget {
public:
    LogoBadge(QPixmap logo, QWidget* parent)
        : QWidget(parent)
        , logo_(std::move(logo))
    {
    }
    // The widget exceeds the logo by the glow on both sides: a side of 180 makes it 216 square.
    // Until the first call, made from resizeEvent(), the side is 0.
    void setSide(int side)
    {
        side_ = side;
        setFixedSize(side + 2 * kGlow, side + 2 * kGlow);
    }
    int side() const { return side_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF c = rect().center() + QPointF(0.5, 0.5);
        QRadialGradient glow(c, side_ / 2.0 + kGlow);
        glow.setColorAt(0.0, QColor(66, 165, 245, 150));
        // This stop sits on the logo's edge, for a side of 180 at 90 / 108, about 0.83, so the
        // glow fades to nothing across the ring outside the disc.
        glow.setColorAt(side_ / 2.0 / (side_ / 2.0 + kGlow), QColor(66, 165, 245, 90));
        glow.setColorAt(1.0, QColor(66, 165, 245, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, side_ / 2.0 + kGlow, side_ / 2.0 + kGlow);
        const QRectF box(kGlow, kGlow, side_, side_);
        QPainterPath circle;
        circle.addEllipse(box);
        p.fillPath(circle, QColor(255, 255, 255, 235));
        // Cuts the corners off a square picture so that it stays inside the disc. The clip holds
        // for whatever this painter draws afterwards.
        p.setClipPath(circle);
        p.drawPixmap(box.toRect(), logo_);
    }

private:
    static constexpr int kGlow = 18;
    QPixmap logo_;
    int side_ = 0;
};

QPushButton* welcomeButton(const QString& text, const QString& objectName, const QString& style, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedHeight(kButtonHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

} // namespace

// The change at 900 is a jump: a window 900 wide gets a column of 900, one of 901 a column of 600.
int WelcomeScreen::columnWidthFor(int windowWidth)
{
    return windowWidth > 900 ? std::min(600, windowWidth) : windowWidth;
}

// The cap takes effect from 450 on; below that the fraction is dropped, so 401 gives 160.
int WelcomeScreen::logoSideFor(int windowWidth)
{
    return std::min(180, int(0.4 * windowWidth));
}

WelcomeScreen::WelcomeScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeScreen"));
    const ResellerConfig& edition = ResellerRegistry::current();
    const QString name = QString::fromUtf8(edition.displayName.data(), qsizetype(edition.displayName.size()));

    // Created before the column, because later siblings are stacked on top.
    glows_[0] = new GlowCircle(520, 0.06, this);
    glows_[1] = new GlowCircle(360, 0.05, this);
    glows_[2] = new GlowCircle(260, 0.04, this);

    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("welcomeColumn"));
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(kContentMargin, 0, kContentMargin, 48);
    layout->setSpacing(0);
    // Spare height is shared 3 to 4 with the stretch under the tagline: of 700 spare pixels, 300
    // go above the logo and 400 above the buttons.
    layout->addStretch(3);

    QPixmap pm(AppAssets::path(QString::fromUtf8(edition.logoAsset.data(), qsizetype(edition.logoAsset.size()))));
    // A logo that cannot be loaded gives a null pixmap; a mark made from the edition's colour and
    // name then takes its place.
    if (pm.isNull())
        pm = ScreenIcons::editionMark(360, QColor::fromRgba(edition.primaryColor), name);
    auto* logo = new LogoBadge(pm, column_);
    logo->setObjectName(QStringLiteral("welcomeLogo"));
    // Kept as a plain QWidget because LogoBadge exists only in this file. logoSide() and
    // resizeEvent() cast it back unchecked, so nothing else may be stored here.
    logo_ = logo;
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto* title = new QLabel(name, column_);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    QFont tf = title->font();
    tf.setPixelSize(34);
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    layout->addSpacing(8);

    auto* tagline = new QLabel(QStringLiteral("Create.  Edit.  Export."), column_);
    tagline->setObjectName(QStringLiteral("welcomeTagline"));
    tagline->setAlignment(Qt::AlignCenter);
    QFont gf = tagline->font();
    gf.setPixelSize(15);
    gf.setWeight(QFont::Light);
    tagline->setFont(gf);
    tagline->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 190); background: transparent;"));
    layout->addWidget(tagline);
    layout->addStretch(4);

    login_ = welcomeButton(QStringLiteral("Login"), QStringLiteral("welcomeLoginButton"),
                           QStringLiteral("QPushButton { color: white; background: transparent; border: 1.5px solid white; border-radius: 14px;"
                                          " font-size: 17px; font-weight: 600; }"
                                          " QPushButton:hover { background: rgba(255, 255, 255, 24); }"),
                           column_);
    layout->addWidget(login_);
    layout->addSpacing(14);
    create_ = welcomeButton(QStringLiteral("Create Account"), QStringLiteral("welcomeCreateAccountButton"),
                            QStringLiteral("QPushButton { color: white; border: none; border-radius: 14px; font-size: 17px; font-weight: 600;"
                                           " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1E88E5, stop:1 #3949AB); }"
                                           " QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2196F3, stop:1 #5C6BC0); }"),
                            column_);
    layout->addWidget(create_);

    connect(login_, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new LoginScreen());
    });
    // The factory may be unset, so it is tested again before the call.
    connect(create_, &QPushButton::clicked, this, [this] {
        Navigator* nav = Navigator::of(Navigator::pageOf(this));
        if (nav && AccountRoutes::registerScreen)
            nav->push(AccountRoutes::registerScreen());
    });
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, &WelcomeScreen::refreshEdition);
    // Has to follow the creation of create_, which it shows or hides.
    refreshEdition();
}

int WelcomeScreen::logoSide() const
{
    return static_cast<const LogoBadge*>(logo_)->side();
}

void WelcomeScreen::setBrandEditionForTesting(std::optional<bool> brand)
{
    brandOverride = brand;
}

// An override of false does not force the button to show: the registration factory must be set
// too. Hiding it leaves the 14 px spacing in the layout, so Login then ends 14 + 48 = 62 px above
// the bottom edge.
void WelcomeScreen::refreshEdition()
{
    const bool brand = brandOverride.value_or(ResellerConfigService::instance().isBrisquel());
    create_->setVisible(!brand && bool(AccountRoutes::registerScreen));
}

void WelcomeScreen::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    const int box = columnWidthFor(w);
    column_->setGeometry((w - box) / 2, 0, box, h);
    static_cast<LogoBadge*>(logo_)->setSide(logoSideFor(w));
    // Partly outside the window.
    glows_[0]->move(-glows_[0]->width() / 3, -glows_[0]->height() / 3);
    // Of this disc's 360 px, two thirds (240) stay inside the right edge and 120 lie beyond it.
    glows_[1]->move(w - glows_[1]->width() * 2 / 3, h / 3);
    glows_[2]->move(w / 5, h - glows_[2]->height() / 2);
}

void WelcomeScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x0B, 0x12, 0x2E));
    g.setColorAt(0.55, QColor(0x10, 0x2A, 0x5C));
    g.setColorAt(1, QColor(0x06, 0x3B, 0x7A));
    p.fillRect(rect(), g);
}
