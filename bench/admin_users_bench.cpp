// The user list over 10,000 users on a fake backend on 127.0.0.1 (run by hand): the time
// from a filter choice and from a search to their page shown, the backend's own
// selection time, the export of every row (time and workbook size) and peak memory.

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "app/config/env.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/bytes_result.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/navigator.h"
#include "support/fake_backend.h"
#include "support/org_data_set.h"

namespace {

// Peak resident size of this process in KiB, as Linux reports it. It is a high-water mark that
// never falls, and it includes the fake backend's data, which lives in the same process.
long usersBenchPeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Keeps the event loop running until done() holds or 60 seconds have passed, then returns its last
// answer. A printed time near 60,000 ms therefore means that the wait gave up.
bool usersBenchWait(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QCoro::Task<int> usersBenchRun()
{
    testsupport::FakeBackend backend;
    if (!backend.start())
        co_return 1;
    // The backend must be started by now, since its address goes into the overrides. The services
    // are reset afterwards, so the login below starts from fresh state.
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    ApiService::instance().resetForTesting();
    AuthService::instance().resetForTesting();
    testsupport::OrgDataSet org(backend, 10000);
    nlohmann::ordered_json user = {{"id", 42}, {"name", "Bench"}, {"email", "b@x"}, {"role", "admin"}, {"country", "India"}};
    backend.on("POST", "/v19/index.php/auth/login",
               testsupport::FakeResponse::json({{"status", true}, {"token", org.tokenFor("admin")}, {"user", user}}));
    auto signing = AuthService::instance().login(QStringLiteral("b@x"), QStringLiteral("pw"));
    co_await signing;

    Navigator nav;
    nav.resize(1280, 800);
    auto* panel = new AdminPanelScreen();
    nav.push(panel);
    nav.show();
    UserManagementPage* page = panel->usersPage();
    // Waits out the first page of users, so that its loading is not counted in the first timing.
    usersBenchWait([page] { return !page->usersLoading(); });

    // Times act() until the page has stopped loading. act() must have started the load by the time
    // it returns, otherwise the wait ends at once. The extra processEvents handles what the
    // finished load left queued, so it counts as well.
    const auto timeTo = [page](const char* what, const std::function<void()>& act) {
        QElapsedTimer t;
        t.start();
        act();
        usersBenchWait([page] { return !page->usersLoading(); });
        QApplication::processEvents();
        std::printf("%-28s %7.1f ms  (%lld users match)\n", what, t.nsecsElapsed() / 1e6, (long long)page->total());
    };
    timeTo("filter ALL", [page] { page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("ALL")); });
    // The backend's share of the time printed above, not an addition to it: 2500 microseconds
    // print as 2.5 ms.
    std::printf("%-28s %7.1f ms\n", "  backend selection", org.lastSelectMicros() / 1000.0);
    timeTo("filter Follow-Up: Contacted", [page] { page->chooseFilter(QStringLiteral("Follow-Up"), QStringLiteral("has")); });
    std::printf("%-28s %7.1f ms\n", "  backend selection", org.lastSelectMicros() / 1000.0);
    timeTo("search \"asha\"", [page] {
        page->searchField()->setText(QStringLiteral("asha"));
        page->submitSearch();
    });
    std::printf("%-28s %7.1f ms\n", "  backend selection", org.lastSelectMicros() / 1000.0);
    page->resetAllFilters();
    usersBenchWait([page] { return !page->usersLoading(); });

    UsersFilter all;
    // Without a page number the export is not limited to one page of the list.
    all.page = std::nullopt;
    all.resellerFilter = QStringLiteral("ALL");
    QElapsedTimer t;
    t.start();
    auto fetching = AuthService::instance().downloadUsersExcel(QString(), all);
    const BytesResult result = co_await fetching;
    // Prints -1 bytes when the download gave none, and the bench then ends with exit code 1.
    std::printf("%-28s %7.1f ms, %lld bytes\n", "export 10,000 rows", t.nsecsElapsed() / 1e6,
                result.bytes ? (long long)result.bytes->size() : -1LL);
    std::printf("peak RSS %ld MiB\n", usersBenchPeakRssKb() / 1024);
    co_return result.bytes ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int code = 1;
    // Starts the run from inside the event loop. If the backend fails to start, the coroutine
    // finishes without suspending, and a quit() made before exec() would have no effect.
    QTimer::singleShot(0, [&] {
        // The result goes through a parameter, not a capture: the lambda object is gone once the
        // coroutine first suspends, while the reference to code stays valid in its frame.
        [](int& out) -> QCoro::Task<void> {
            auto running = usersBenchRun();
            out = co_await running;
            QApplication::quit();
        }(code);
    });
    app.exec();
    return code;
}
