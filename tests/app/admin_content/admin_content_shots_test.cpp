// The admin content screens as `make demo` shows them, signed in as the admin and as
// the reseller against the stand-in backend started in this process: pictures in
// <build>/screenshots/admin_content_*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/widgets/edition_scope.h"
#include "app/screens/admin_content/ordered_list_screen.h"
#include "app/screens/admin_crash_debug_screen.h"
#include "app/screens/admin_deletion_requests_screen.h"
#include "app/screens/admin_export_logs_screen.h"
#include "app/screens/admin_pages_screen.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/crash_debug/report_detail_dialog.h"
#include "app/screens/crash_debug/report_kind.h"
#include "app/screens/crash_debug/reports_tab.h"
#include "app/screens/page_edit_screen.h"
#include "app/widgets/busy_layer.h"
#include "app/widgets/navigator.h"
#include "app/widgets/reorder_list.h"
#include "demo_panel_fixture.h"
#include "demo_server.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

namespace {
using testsupport::saveShot;
using testsupport::waitUntil;

class AdminContentDemoShots : public DemoPanelFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDemo()); }
    void TearDown() override { stopDemo(); }

    bool shot(const QString& name) { return saveShot(nav.get(), QStringLiteral("admin_content_") + name); }

    // Lifts the first row by its handle and holds it just under the second one.
    static void holdFirstRowBelowSecond(ReorderList* list)
    {
        QWidget* handle = list->row(0)->findChild<QWidget*>(QStringLiteral("dragHandle"));
        const QPoint below = list->mapToGlobal(list->row(1)->geometry().bottomLeft() + QPoint(40, 2));
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(below), below, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    }
};

TEST_F(AdminContentDemoShots, AsTheAdmin)
{
    openPanelAs("admin");
    auto* reports = tab<AdminCrashDebugScreen>(7);
    ASSERT_NE(reports, nullptr);
    ReportsTab* crash = reports->crashTab();
    ASSERT_TRUE(waitUntil([crash] { return !crash->loading() && !crash->shown().empty(); }));
    EXPECT_TRUE(shot(QStringLiteral("crash_tab")));
    const auto listed = crash->shown();
    crash->startSelecting(ReportKind::crashReports().idOf(listed[0]));
    crash->toggle(ReportKind::crashReports().idOf(listed[2]));
    EXPECT_TRUE(shot(QStringLiteral("crash_select_mode")));
    crash->cancelSelecting();
    // The seeded report whose texts are markup is the second oldest, on the last page.
    testsupport::run(crash->load(crash->pages()));
    for (const auto& report : crash->shown())
        if (report.value("user_name", "") == "<b>boom</b> <img src=x>")
            testsupport::run(crash->viewReport(report));
    ASSERT_NE(crash->detailDialog(), nullptr);
    EXPECT_TRUE(saveShot(crash->detailDialog(), QStringLiteral("admin_content_crash_detail")));
    crash->detailDialog()->close();
    reports->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([reports] { return !reports->debugTab()->loading(); }));
    EXPECT_TRUE(shot(QStringLiteral("debug_tab")));

    auto* logs = tab<AdminExportLogsScreen>(4);
    ASSERT_TRUE(waitUntil([logs] { return !logs->loading() && !logs->logs().empty(); }));
    EXPECT_TRUE(shot(QStringLiteral("export_logs")));
    testsupport::run(logs->setFilter(QStringLiteral("failed")));
    EXPECT_TRUE(shot(QStringLiteral("export_logs_failed")));

    auto* pages = tab<AdminPagesScreen>(5);
    ASSERT_TRUE(waitUntil([pages] { return pages->loaded(); }));
    EXPECT_TRUE(shot(QStringLiteral("pages")));
    ASSERT_TRUE(pages->editPage(QStringLiteral("terms"), QStringLiteral("Terms & Conditions")));
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == pages->editor(); }));
    EXPECT_TRUE(shot(QStringLiteral("page_editor")));
    pages->editor()->findChild<QToolButton*>(QStringLiteral("pageBack"))->click();
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == panel; }));

    auto* videos = tab<AdminTutorialVideosScreen>(14);
    ASSERT_TRUE(waitUntil([videos] { return !videos->loading() && videos->reorderList()->count() == 3; }));
    EXPECT_TRUE(shot(QStringLiteral("tutorial_videos")));
    holdFirstRowBelowSecond(videos->reorderList());
    EXPECT_TRUE(shot(QStringLiteral("tutorial_videos_dragging")));
    QTest::mouseRelease(videos->reorderList()->row(0)->findChild<QWidget*>(QStringLiteral("dragHandle")), Qt::LeftButton);

    auto* apps = tab<AdminUsefulAppsScreen>(18);
    ASSERT_TRUE(waitUntil([apps] { return !apps->loading() && apps->reorderList()->count() == 3; }));
    EXPECT_TRUE(shot(QStringLiteral("useful_apps")));
    apps->openEditor(apps->items()[1]);
    ASSERT_NE(apps->editDialog(), nullptr);
    EXPECT_TRUE(saveShot(apps->editDialog(), QStringLiteral("admin_content_useful_app_edit")));
    apps->editDialog()->close();

    auto* requests = tab<AdminDeletionRequestsScreen>(13);
    ASSERT_TRUE(waitUntil([requests] { return !requests->loading(); }));
    EXPECT_TRUE(shot(QStringLiteral("deletion_requests")));
    // The layer an action raises, held up for the picture.
    requests->busyLayer()->setBusy(true);
    EXPECT_TRUE(shot(QStringLiteral("deletion_requests_busy")));
    requests->busyLayer()->setBusy(false);
}

TEST_F(AdminContentDemoShots, AsTheReseller)
{
    openPanelAs("reseller");
    auto* videos = tab<AdminTutorialVideosScreen>(14);
    ASSERT_TRUE(waitUntil([videos] { return !videos->loading(); }));
    EXPECT_FALSE(videos->scope()->isVisibleTo(videos));
    EXPECT_TRUE(shot(QStringLiteral("reseller_tutorial_videos")));
    auto* apps = tab<AdminUsefulAppsScreen>(18);
    ASSERT_TRUE(waitUntil([apps] { return !apps->loading(); }));
    EXPECT_TRUE(shot(QStringLiteral("reseller_useful_apps")));
    auto* logs = tab<AdminExportLogsScreen>(4);
    ASSERT_TRUE(waitUntil([logs] { return !logs->loading(); }));
    EXPECT_TRUE(shot(QStringLiteral("reseller_export_logs")));
}

} // namespace
