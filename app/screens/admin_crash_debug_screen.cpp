#include "app/screens/admin_crash_debug_screen.h"

#include "app/config/app_theme.h"
#include "app/screens/crash_debug/reports_tab.h"
#include "app/widgets/material_icon.h"

#include <QTabWidget>
#include <QVBoxLayout>

AdminCrashDebugScreen::AdminCrashDebugScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminCrashDebug"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    crash_ = new ReportsTab(ReportKind::crashReports(), tabs_);
    debug_ = new ReportsTab(ReportKind::debugReports(), tabs_);
    tabs_->addTab(crash_, MaterialIcon::roleIcon(QStringLiteral("bug_report"), &ThemeColors::onSurfaceVariant), QStringLiteral("Crash Reports"));
    tabs_->addTab(debug_, MaterialIcon::roleIcon(QStringLiteral("article"), &ThemeColors::onSurfaceVariant), QStringLiteral("Debug Reports"));
    column->addWidget(tabs_);
    // Each tab loads the first time it is shown and keeps what it loaded afterwards.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* tab = qobject_cast<ReportsTab*>(tabs_->widget(index)))
            tab->enter();
    });
    crash_->enter();
}
