#include "app/screens/welcome_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/screens/account_routes.h"
#include "app/screens/login_screen.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_icons.h"
#include "app/services/reseller_config_service.h"

WelcomeScreen::WelcomeScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeScreen"));
    const ResellerConfig& edition = ResellerRegistry::current();
    const QString name = QString::fromUtf8(edition.displayName.data(), qsizetype(edition.displayName.size()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    layout->addStretch(3);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("welcomeLogo"));
    QPixmap pm(AppAssets::path(QString::fromUtf8(edition.logoAsset.data(), qsizetype(edition.logoAsset.size()))));
    if (pm.isNull())
        pm = ScreenIcons::editionMark(112, QColor::fromRgba(edition.primaryColor), name);
    logo->setPixmap(pm.scaled(112, 112, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(24);

    auto* title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    QFont tf = title->font();
    tf.setPixelSize(34);
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(10);

    auto* tagline = new QLabel(QStringLiteral("News videos from templates, edited and exported in minutes."), this);
    tagline->setProperty("role", QStringLiteral("secondary"));
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    QFont gf = tagline->font();
    gf.setPixelSize(16);
    tagline->setFont(gf);
    layout->addWidget(tagline);
    layout->addSpacing(40);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    login_ = new QPushButton(QStringLiteral("Login"), this);
    login_->setObjectName(QStringLiteral("welcomeLoginButton"));
    login_->setMinimumHeight(52);
    login_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    login_->setCursor(Qt::PointingHandCursor);
    create_ = new QPushButton(QStringLiteral("Create Account"), this);
    create_->setObjectName(QStringLiteral("welcomeCreateAccountButton"));
    create_->setProperty("variant", QStringLiteral("outlined"));
    create_->setMinimumHeight(52);
    create_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    create_->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(login_);
    buttons->addWidget(create_);
    auto* column = new QWidget(this);
    column->setLayout(buttons);
    column->setMaximumWidth(360);
    column->setMinimumWidth(260);
    layout->addWidget(column, 0, Qt::AlignHCenter);
    layout->addStretch(4);

    connect(login_, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new LoginScreen());
    });
    connect(create_, &QPushButton::clicked, this, [this] {
        Navigator* nav = Navigator::of(this);
        if (nav && AccountRoutes::registerScreen)
            nav->push(AccountRoutes::registerScreen());
    });
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, &WelcomeScreen::refreshEdition);
    refreshEdition();
}

void WelcomeScreen::refreshEdition()
{
    create_->setVisible(!ResellerConfigService::instance().isBrisquel() && bool(AccountRoutes::registerScreen));
}

void WelcomeScreen::paintEvent(QPaintEvent*)
{
    // A quiet wash of the primary colour behind the content.
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    QColor top = c.primaryContainer;
    top.setAlphaF(c.dark ? 0.35f : 0.55f);
    g.setColorAt(0, top);
    g.setColorAt(1, c.surface);
    p.fillRect(rect(), g);
}
