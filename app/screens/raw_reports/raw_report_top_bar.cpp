#include "app/screens/raw_reports/raw_report_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include "app/config/app_theme.h"
#include "app/widgets/navigator.h"

QWidget* rawReportTopBar(QWidget* page, const QString& barName, const QString& title, const QString& titleName)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QWidget(page);
    bar->setObjectName(barName);
    bar->setStyleSheet(QStringLiteral("#%1{border-bottom:1px solid %2;}").arg(barName, c.outlineVariant.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* nav = Navigator::of(page))
            nav->remove(page);
    });
    row->addWidget(back);
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(titleName);
    heading->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    row->addWidget(heading, 1);
    return bar;
}
