#include "app/screens/about_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/services/api_service.h"
#include "app/widgets/material_icon.h"

namespace {

constexpr int kAboutBadge = 96;

} // namespace

AboutScreen::AboutScreen(QWidget* parent)
    : LegalPageScreen({QStringLiteral("About Us"), QString(), QStringLiteral("about_us")}, aboutHeader(), parent)
{
}

QString AboutScreen::versionLine()
{
    return QStringLiteral("Version ") + ApiService::appVersion();
}

QWidget* AboutScreen::aboutHeader()
{
    const ThemeColors& colours = AppTheme::current().colors;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("aboutHeader"));
    auto* v = new QVBoxLayout(header);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(8);

    auto* badge = new QLabel(header);
    badge->setObjectName(QStringLiteral("aboutBadge"));
    badge->setFixedSize(kAboutBadge, kAboutBadge);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcon::icon(QStringLiteral("video_library"), 48, colours.onPrimaryContainer).pixmap(48, 48));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(colours.primaryContainer.name())
                             .arg(kAboutBadge / 2));
    v->addWidget(badge, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QString::fromUtf8(ResellerRegistry::current().displayName.data(),
                                              qsizetype(ResellerRegistry::current().displayName.size())),
                            header);
    name->setObjectName(QStringLiteral("aboutName"));
    QFont nf = name->font();
    nf.setPixelSize(22);
    nf.setBold(true);
    name->setFont(nf);
    name->setAlignment(Qt::AlignCenter);
    v->addWidget(name);

    auto* version = new QLabel(versionLine(), header);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setProperty("role", QStringLiteral("secondary"));
    version->setAlignment(Qt::AlignCenter);
    v->addWidget(version);
    return header;
}
