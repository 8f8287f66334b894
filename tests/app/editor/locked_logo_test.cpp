// The agency's fixed logo: downloaded once with a progress dialog, installed as the
// global logo with its aspect, and the replaced files deleted only inside the
// application's files folder.
#include "editor_test_support.h"

#include <QBuffer>
#include <QLabel>
#include <QRandomGenerator>

#include "app/config/env.h"
#include "app/screens/editor_screen/locked_agency_logo.h"
#include "app/utils/app_dirs.h"
#include "app/services/asset_cache_service.h"
#include "app/models/global_logo_state.h"
#include "support/fake_backend.h"

using namespace editortest;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

// A noisy PNG (so it is large enough to arrive in several pieces).
std::string lockedLogoPng(int w, int h)
{
    // The fixed seed gives the same pixels on every run. RGB32 ignores the top byte of each random
    // value, so the full 32 bits can be passed as a colour.
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, rng.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Creates missing parent folders and returns the path, so a caller can create and name the file in
// one expression. The content is plain text whatever the file name says, which also makes it serve
// as an undecodable picture.
QString writeLockedLogoFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("old logo");
    return path;
}

class LockedLogo : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(backend.start());
        // The server is started first because its address is handed to Env here, and the cache is
        // initialised only after that.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        AssetCacheService::resetForTesting();
        run(AssetCacheService::init());
        // The logo state is a singleton that outlives a single test, so a logo installed by one
        // test would otherwise be seen by the next.
        GlobalLogoState::instance().resetInMemory();
        Json user = {{"user_type", "reporter"}, {"role", "user"}, {"agency_logo_path", "uploads/agency/logo.png"}};
        // The userRoles seam reads this member when called, so replacing it before open() is
        // enough to give the editor another user.
        roles = UserRoles(std::make_shared<const Json>(user));
    }
    void TearDown() override
    {
        // The base goes first: it closes the editors and waits for writes while the backend
        // address and the logo state are still in place.
        EditorFixture::TearDown();
        GlobalLogoState::instance().resetInMemory();
        AssetCacheService::resetForTesting();
        Env::setOverrides(std::nullopt, std::nullopt);
    }
    // The logo route, sent slowly in eight pieces so the percentage has time to show.
    void serveSlowLogo(int w, int h)
    {
        FakeResponse logo = FakeResponse::bytes(lockedLogoPng(w, h), "image/png");
        // Adding 1 after the division keeps the count at eight or below: 8000 bytes give pieces of
        // 1001, seven full ones and a last one of 993. With the pause between pieces the download
        // takes about a second.
        logo.chunkBytes = logo.body.size() / 8 + 1;
        logo.chunkPauseMs = 150;
        backend.on("GET", "/uploads/agency/logo.png", logo);
    }
    FakeBackend backend;
};

TEST_F(LockedLogo, FirstOpenDownloadsWithProgressNextOpenDoesNothing)
{
    serveSlowLogo(240, 120);
    // The old logo lies inside the files folder, so replacing it must also delete it.
    const QString oldLogo = writeLockedLogoFile(AppDirs::files() + QStringLiteral("/logos/old_logo.png"));
    GlobalLogoState::instance().logoPath = oldLogo;

    EditorScreen* editor = open(demo());
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("agency-logo-progress")) != nullptr; }));
    auto* dialog = findDialog<AgencyLogoProgressDialog>(QStringLiteral("agency-logo-progress"));
    ASSERT_TRUE(dialog);
    // The dialog is looked up again on each poll because it can close in between. A value such as
    // "37%" ends the wait; "100%" does not, as that would not show progress under way.
    ASSERT_TRUE(waitUntil([&] {
        auto* d = findDialog<AgencyLogoProgressDialog>(QStringLiteral("agency-logo-progress"));
        return d && d->statusText().endsWith(QLatin1Char('%')) && d->statusText() != QStringLiteral("100%");
    }));
    // The download may end between the wait and this line, so the picture is taken only if the
    // dialog is still open.
    if (auto* d = findDialog<AgencyLogoProgressDialog>(QStringLiteral("agency-logo-progress"))) {
        EXPECT_TRUE(testsupport::saveShot(d, QStringLiteral("locked_logo_progress")));
    }

    // A reference to the singleton, so the waits and checks below see its current values.
    const GlobalLogoState& logo = GlobalLogoState::instance();
    ASSERT_TRUE(waitUntil([&] { return logo.logoPath && *logo.logoPath != oldLogo; }, 10000));
    // The cache is asked by full address, while the user record holds only the relative path.
    const std::optional<QString> cached =
        AssetCacheService::getCachedPath(QString::fromStdString(backend.baseUrl()) + QStringLiteral("/uploads/agency/logo.png"));
    ASSERT_TRUE(cached);
    EXPECT_EQ(*logo.logoPath, *cached);
    EXPECT_TRUE(logo.logoIsImage);
    EXPECT_DOUBLE_EQ(logo.logoAspectRatio, 2.0);
    EXPECT_FALSE(logo.studio);
    EXPECT_TRUE(waitUntil([] { return findDialog(QStringLiteral("agency-logo-progress")) == nullptr; }));
    EXPECT_FALSE(QFile::exists(oldLogo)) << "the replaced file inside the files folder is deleted";

    // The next opening finds the installed copy: no download, no dialog, no change.
    editor->closePage();
    spin(50);
    // Counted after the first editor is closed, so the comparison below sees only requests made by
    // the second opening.
    const size_t downloads = backend.requestsTo("/uploads/agency/logo.png").size();
    open(demo(QStringLiteral("Second")));
    // Nothing happening cannot be waited for, so a fixed time is given in which a wrong download
    // or dialog could appear.
    spin(300);
    EXPECT_EQ(backend.requestsTo("/uploads/agency/logo.png").size(), downloads);
    EXPECT_EQ(findDialog(QStringLiteral("agency-logo-progress")), nullptr);
    EXPECT_EQ(*logo.logoPath, *cached);
}

TEST_F(LockedLogo, StudioCompositeWithThumbnail)
{
    backend.on("GET", "/uploads/agency/logo.png", FakeResponse::bytes(lockedLogoPng(60, 60), "image/png"));
    backend.on("GET", "/uploads/agency/thumb.png", FakeResponse::bytes(lockedLogoPng(20, 20), "image/png"));
    // The studio data is a JSON text inside the JSON. Its fgPath "x" must be replaced by the path
    // of the downloaded logo, which the check on fgPath below confirms.
    Json user = {{"user_type", "agency"},
                 {"role", "user"},
                 {"agency_logo_path", "uploads/agency/logo.png"},
                 {"agency_logo_thumb_path", "uploads/agency/thumb.png"},
                 {"agency_logo_studio", R"({"bgPath": "", "fgPath": "x"})"},
                 {"agency_logo_is_image", false},
                 {"agency_logo_duration_ms", 4000}};
    roles = UserRoles(std::make_shared<const Json>(user));
    open(demo());
    const GlobalLogoState& logo = GlobalLogoState::instance();
    ASSERT_TRUE(waitUntil([&] { return logo.logoPath.has_value(); }, 10000));
    ASSERT_TRUE(logo.studio);
    EXPECT_EQ(logo.studio->fgPath, *logo.logoPath);
    EXPECT_FALSE(logo.logoIsImage);
    EXPECT_EQ(logo.logoDurationMs, 4000);
    ASSERT_TRUE(logo.logoThumbnailPath);
    EXPECT_TRUE(QFile::exists(*logo.logoThumbnailPath));
    // Both served pictures are square, 60 by 60 and 20 by 20, so the ratio is 1.0.
    EXPECT_DOUBLE_EQ(logo.logoAspectRatio, 1.0);
}

TEST_F(LockedLogo, UsersWithoutAFixedLogoAreLeftAlone)
{
    serveSlowLogo(60, 60);
    // The first user has a logo path but the plain "user" type; the second has the reporter type
    // but no path. Either gap alone must prevent the installation.
    for (const Json& user : {Json{{"user_type", "user"}, {"role", "user"}, {"agency_logo_path", "uploads/agency/logo.png"}},
                             Json{{"user_type", "reporter"}, {"role", "user"}}}) {
        roles = UserRoles(std::make_shared<const Json>(user));
        EditorScreen* editor = open(demo());
        spin(300);
        EXPECT_FALSE(GlobalLogoState::instance().logoPath.has_value());
        editor->closePage();
        spin(30);
    }
    // The total covers both openings, so it also catches a request whose result was thrown away.
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(LockedLogo, PurgeDeletesOnlyReplacedFilesInsideTheFilesFolder)
{
    const QString files = AppDirs::files();
    const QString parent = QFileInfo(files).absolutePath();
    const QString outside = writeLockedLogoFile(parent + QStringLiteral("/elsewhere/logo.png"));
    // The folder name plus "_old" starts with the same characters as the files folder but is a
    // sibling of it. A plain text prefix test would wrongly count it as inside.
    const QString prefixTrick = writeLockedLogoFile(files + QStringLiteral("_old/logo.png"));
    const QString dotDot = writeLockedLogoFile(parent + QStringLiteral("/escaped.png"));
    const QString inside = writeLockedLogoFile(files + QStringLiteral("/logos/a.png"));
    const QString insideThumb = writeLockedLogoFile(files + QStringLiteral("/logos/a_thumb.png"));
    const QString newFile = writeLockedLogoFile(files + QStringLiteral("/cache/thumbnail/new.png"));

    struct Case {
        const char* what;
        std::optional<QString> oldFile, oldThumb;
        QString removed, kept;
    };
    // The dot-dot row starts with the files folder as text, yet resolves to escaped.png beside it.
    // The row that passes the new file as the old one checks that a logo still in use survives.
    const Case cases[] = {
        {"outside the folder", outside, std::nullopt, QString(), outside},
        {"prefix trick", prefixTrick, std::nullopt, QString(), prefixTrick},
        {"dot-dot path", files + QStringLiteral("/../escaped.png"), std::nullopt, QString(), dotDot},
        {"old file is the new file", newFile, std::nullopt, QString(), newFile},
        {"inside, with its thumbnail", inside, insideThumb, inside, QString()},
    };
    for (const Case& c : cases) {
        // The new file is the same in each row, and no new thumbnail is given.
        LockedAgencyLogo::purgeReplacedLogoFiles(c.oldFile, c.oldThumb, newFile, std::nullopt);
        if (!c.removed.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.removed)) << c.what;
        }
        if (!c.kept.isEmpty()) {
            EXPECT_TRUE(QFile::exists(c.kept)) << c.what;
        }
    }
    EXPECT_FALSE(QFile::exists(insideThumb));
}

// 0.424 is shown as a whole percentage, 42%. NaN stands for an unknown fraction and brings the
// first text back, even after a percentage was shown.
TEST(LockedLogoDialog, DownloadingUntilAFractionIsKnown)
{
    AgencyLogoProgressDialog dialog(nullptr);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Downloading…"));
    dialog.setProgress(0.424);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("42%"));
    dialog.setProgress(std::nan(""));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Downloading…"));
}

// 1000 by 500 gives 2.0. A file that cannot be decoded and a path that does not exist both fall
// back to 1.0, so no caller has to handle a zero or missing ratio.
TEST(LockedLogoAspect, BrokenOrEmptyPicturesCountAsSquare)
{
    testsupport::TempDir dir;
    const QString wide = QString::fromStdString((dir / "wide.png").string());
    QImage(1000, 500, QImage::Format_RGB32).save(wide);
    const QString broken = writeLockedLogoFile(QString::fromStdString((dir / "broken.png").string()));
    EXPECT_DOUBLE_EQ(LockedAgencyLogo::pictureAspectRatio(wide), 2.0);
    EXPECT_DOUBLE_EQ(LockedAgencyLogo::pictureAspectRatio(broken), 1.0);
    EXPECT_DOUBLE_EQ(LockedAgencyLogo::pictureAspectRatio(QStringLiteral("/nonexistent.png")), 1.0);
}

} // namespace
