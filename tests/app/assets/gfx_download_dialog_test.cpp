// The graphics download dialog: when it shows, what it shows while downloading and
// after a failure, Retry and Cancel. Pictures of its three faces go to
// <build>/screenshots.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/widgets/gfx_download_dialog.h"
#include "assets_test_support.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using namespace assetstest;
using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

class GfxDialog : public AssetsFixture {
protected:
    // Finds the dialog among the application's top-level windows, because the task that shows it
    // hands out no pointer. The result is null when none becomes visible in time, so callers
    // assert on it before use.
    static GfxDownloadDialog* openDialog()
    {
        GfxDownloadDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<GfxDownloadDialog*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    static void save(QWidget* widget, const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        // Pending layout and paint events run first, so the picture shows the state the test has
        // just reached.
        QApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // The graphics name is relative to the base address: "g/intro.mp4" is fetched as
    // /files/g/intro.mp4, which is the path the tests register on the backend.
    Json templateWith(const std::string& gfx) const
    {
        return Json{{"id", 7}, {"base_url", backend.baseUrl() + "/files/"}, {"json", Json{{"gfx_mp4", gfx}}}};
    }
};

// The second argument is the fallback base, used when the map brings no base_url of its own.
TEST(GfxUrl, FromTheTemplateMap)
{
    const QString base = QStringLiteral("https://files.test/");
    struct Case {
        const char* name;
        Json map;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"map", Json{{"json", Json{{"gfx_mp4", "g/a.mp4"}}}}, QStringLiteral("https://files.test/g/a.mp4")},
        {"text", Json{{"json", R"({"gfx_mp4":"g/b.mp4"})"}}, QStringLiteral("https://files.test/g/b.mp4")},
        {"baseUrl", Json{{"base_url", "https://cdn.test/x/"}, {"json", Json{{"gfx_mp4", "c.mp4"}}}},
         QStringLiteral("https://cdn.test/x/c.mp4")},
        {"absolute", Json{{"base_url", "https://cdn.test/x/"}, {"json", Json{{"gfx_mp4", "https://o.test/d.mp4"}}}},
         QStringLiteral("https://o.test/d.mp4")},
        {"empty", Json{{"json", Json{{"gfx_mp4", ""}}}}, std::nullopt},
        {"missing", Json{{"json", Json::object()}}, std::nullopt},
        {"badText", Json{{"json", "{not json"}}, std::nullopt},
        {"noJson", Json{{"id", 1}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractGfxUrl(c.map, base), c.url) << c.name;
}

TEST_F(GfxDialog, NoGraphicsOrCachedAnswersWithoutADialog)
{
    // Nothing to download answers with an empty string, which differs from the nullopt that Cancel
    // gives.
    EXPECT_EQ(run(showGfxDownloadDialog(nullptr, templateWith(""))), QString());
    EXPECT_EQ(run(showGfxDownloadDialog(nullptr, Json::object(), QString())), QString());

    backend.on("GET", "/files/g/intro.mp4", FakeResponse::bytes("graphics"));
    // This first fetch fills the cache and is the one request the backend may see.
    const QString cached = run(AssetCacheService::getFile(url("/files/g/intro.mp4"), CacheType::gfx));
    EXPECT_EQ(run(showGfxDownloadDialog(nullptr, templateWith("g/intro.mp4"))), cached);
    // Still one request: the dialog call was answered from the cache.
    EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(GfxDialog, RetryAfterAFailureGivesThePath)
{
    // The good reply comes in five chunks of 1000 bytes with short pauses, so the retry is a real
    // transfer in steps.
    FakeResponse ok = FakeResponse::bytes(std::string(5000, 'g'), "video/mp4");
    ok.chunkBytes = 1000;
    ok.chunkPauseMs = 10;
    backend.onSequence("GET", "/files/g/r.mp4", {FakeResponse::text("down", 500), ok});
    // The task starts running at the call and is kept unawaited, so the test can work the dialog
    // while it is open.
    auto task = showGfxDownloadDialog(nullptr, templateWith("g/r.mp4"));
    GfxDownloadDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->failed(); }));
    EXPECT_EQ(dialog->title()->text(), QStringLiteral("Download Failed"));
    EXPECT_FALSE(dialog->status()->text().isEmpty());
    EXPECT_TRUE(dialog->retryButton()->isVisible());
    EXPECT_FALSE(dialog->bar()->isVisible());
    save(dialog, QStringLiteral("gfx_download_failed"));

    // Retry continues the same task: the path comes out of the call that first failed, not out of
    // a new one.
    dialog->retryButton()->click();
    const std::optional<QString> path = run(std::move(task));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, *AssetCacheService::getCachedPath(url("/files/g/r.mp4"), CacheType::gfx));
}

TEST_F(GfxDialog, ProgressFacesAndCancelMidDownload)
{
    // The reply stops after 420 of its 1000 bytes for three seconds, which holds the bar at 42%
    // long enough to be seen and cancelled.
    FakeResponse slow = FakeResponse::bytes(std::string(1000, 's'), "video/mp4");
    slow.chunkBytes = 420;
    slow.stallAfterBytes = 420;
    slow.stallMs = 3000;
    backend.on("GET", "/files/g/slow.mp4", slow);
    AssetCacheService::Limits limits = AssetCacheService::limits();
    // The fixture's 400 ms gap limit is shorter than the 3000 ms stall and would end the download
    // before Cancel is pressed.
    limits.gapMs = 10000;
    AssetCacheService::setLimitsForTesting(limits);

    auto task = showGfxDownloadDialog(nullptr, templateWith("g/slow.mp4"));
    GfxDownloadDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->status()->text(), QStringLiteral("Connecting..."));
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage.
    EXPECT_EQ(dialog->bar()->maximum(), 0) << "moving without a value";
    EXPECT_TRUE(dialog->cancelButton()->isVisible());
    save(dialog, QStringLiteral("gfx_download_connecting"));

    // Esc and the close button do nothing.
    dialog->reject();
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    ASSERT_TRUE(waitUntil([&] { return dialog->status()->text() == QStringLiteral("42%"); }));
    save(dialog, QStringLiteral("gfx_download_42"));

    dialog->cancelButton()->click();
    // Cancel answers with nullopt, so a caller can tell it from "no graphics", which is an empty
    // string.
    EXPECT_EQ(run(std::move(task)), std::nullopt);
    // The folder is polled instead of read once, so a partial file removed shortly after the task
    // has answered still passes.
    ASSERT_TRUE(waitUntil([] { return QDir(*AssetCacheService::gfxDir()).entryList(QDir::Files).isEmpty(); }));
    EXPECT_FALSE(AssetCacheService::getCachedPath(url("/files/g/slow.mp4"), CacheType::gfx));
}

} // namespace
