// The font service against packaged fonts served by the fake backend: picker downloads
// three at a time, sessions that drop waiting work, the disk cache across a restart,
// and the weight, bytes and live-source rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/services/font_service.h"
#include "app/utils/font_name_table.h"
#include "app/utils/pango_text_probe.h"

#include <QFontMetricsF>
#include <QTimer>
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;

namespace {

// Tests pick a face by its index here (0 Latin, 2 Devanagari, 3 Arabic), so a new font belongs at
// the end. The files must be installed on the machine.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/lato/Lato-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
};

// A file that cannot be opened gives an empty string, so a font missing from the machine shows up
// later, as a face that does not register.
std::string readAll(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The font service keeps its state for the whole process, so it is reset before each test and
// again after it; otherwise faces of one test would be found by the next. The backend has to be up
// before serve(), which builds addresses from its base URL.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        FontService::resetForTesting();
        FontService::setHttpTimeoutForTesting(5000);
    }
    void TearDown() override { FontService::resetForTesting(); }

    // A catalogue entry named `family` whose regular face is served at /f/<i>.ttf.
    FontEntry serve(const QString& family, int font, int pauseMs = 0)
    {
        // The counter gives every entry a path of its own, even when two entries share a font
        // file.
        const std::string path = "/f/" + std::to_string(served_++) + ".ttf";
        FakeResponse r = FakeResponse::bytes(readAll(kFonts[font]), "font/ttf");
        // The body goes out in 16 KiB pieces. With a pause between them an answer takes a while: a
        // 160 KiB face in ten pieces at 40 ms lasts some 0.4 s, long enough for downloads to
        // overlap.
        r.chunkBytes = 16384;
        r.chunkPauseMs = pauseMs;
        backend.on("GET", path, r);
        FontEntry e;
        e.family = family;
        e.variants = {QStringLiteral("regular")};
        e.files = {{QStringLiteral("regular"), QString::fromStdString(backend.baseUrl() + path)}};
        return e;
    }

    testsupport::IsolatedHome home;
    FakeBackend backend;
    int served_ = 0;
};

TEST_F(Fonts, PickerDownloadsThreeAtATimeAndDrawTheDownloadedFace)
{
    const int session = FontService::startNewPreviewSession();
    // QCoro tasks start when they are made, so every request is already placed or queued before
    // the first one is waited for.
    std::vector<QCoro::Task<void>> waits;
    std::vector<FontEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(serve(QStringLiteral("Face %1").arg(i), i, 40));
    for (const FontEntry& e : entries)
        waits.push_back(FontService::ensureFontReady(e, session, false));
    // Asking again while queued shares the first wait.
    waits.push_back(FontService::ensureFontReady(entries[4], session, false));
    for (auto& w : waits)
        run(std::move(w));
    // Six waits but five requests, as the repeated one for the last entry adds none. The limit is
    // checked from the backend's side, as the most requests it had open at once.
    EXPECT_LE(backend.maxInFlight(), 3);
    EXPECT_EQ(backend.requestCount(), 5u);
    for (const FontEntry& e : entries) {
        const auto face = FontService::face(e.family);
        ASSERT_TRUE(face) << e.family.toStdString();
        EXPECT_TRUE(face->file.startsWith(QFileInfo(face->file).path())) << "registered from a file";
        QFont font(face->qtFamily);
        EXPECT_TRUE(QFontInfo(font).exactMatch()) << face->qtFamily.toStdString();
    }
    // The name asked for and the family drawn differ: the face is looked up as "Face 0", while the
    // toolkit's family comes from the font file, here Lato.
    EXPECT_EQ(FontService::face(QStringLiteral("Face 0"))->qtFamily, QStringLiteral("Lato"));
    EXPECT_TRUE(FontService::manifest().empty()) << "picker faces are never cached";
}

TEST_F(Fonts, NewSessionCompletesWaitingRequestsWithoutDownloading)
{
    // The answers are held until the new session has begun, so that the first three
    // are surely in flight then; they end at once after it.
    struct Held {
        std::atomic<int> arrived{0};
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    // Shared, because the handlers stay in the fixture's backend, which outlives this test's local
    // variables.
    auto held = std::make_shared<Held>();
    auto heldEntry = [&](const QString& family, int font) {
        const std::string path = "/held/" + std::to_string(served_++) + ".ttf";
        backend.onHandler("GET", path, [held, body = readAll(kFonts[font])](const testsupport::RecordedRequest&) {
            // Counted before the wait, so the test can see that a request has come in while its
            // answer is still held back.
            ++held->arrived;
            std::unique_lock lock(held->mutex);
            // The condition is checked before sleeping, so an opening that came earlier is not
            // missed. The time limit lets the handler end even if nobody opens it.
            held->cv.wait_for(lock, std::chrono::seconds(20), [&] { return held->open; });
            return FakeResponse::bytes(body, "font/ttf");
        });
        FontEntry e;
        e.family = family;
        e.variants = {QStringLiteral("regular")};
        e.files = {{QStringLiteral("regular"), QString::fromStdString(backend.baseUrl() + path)}};
        return e;
    };
    auto openTheAnswers = [held] {
        std::lock_guard lock(held->mutex);
        held->open = true;
        held->cv.notify_all();
    };
    const int session = FontService::startNewPreviewSession();
    std::vector<QCoro::Task<void>> waits;
    for (int i = 0; i < 5; ++i)
        waits.push_back(FontService::ensureFontReady(heldEntry(QStringLiteral("Slow %1").arg(i), i % 2), session, false));
    // The result is only stored here. An assertion at this point would leave the test before the
    // answers are opened, with the handlers still waiting.
    const bool threeAsked = testsupport::waitUntil([&] { return held->arrived.load() >= 3; }, 5000);
    EXPECT_EQ(FontService::startNewPreviewSession(), session + 1);
    openTheAnswers();
    ASSERT_TRUE(threeAsked);
    // All five waits must end, also those of the two dropped requests; a caller left waiting for a
    // session that is over would hang here.
    for (auto& w : waits)
        run(std::move(w));
    EXPECT_EQ(backend.requestCount(), 3u) << "the two queued ones never asked";
    EXPECT_FALSE(FontService::isFontRegistered(QStringLiteral("Slow 4")));
}

TEST_F(Fonts, FailedAndNonFontAnswersAreNotKept)
{
    const int session = FontService::startNewPreviewSession();
    FontEntry missing = serve(QStringLiteral("Missing"), 0);
    // The backend has no route for this address. With the last argument true it is the menu face
    // that is fetched, and its state is kept under the family name with "_preview" added.
    missing.menu = QString::fromStdString(backend.baseUrl() + "/nothing.ttf");
    const int before = FontStateNotifier::instance().value();
    run(FontService::ensureFontReady(missing, session, true));
    EXPECT_TRUE(FontService::isFontFailed(QStringLiteral("Missing_preview")));
    // A failure has to be announced as well. The notifier is one for the whole process and earlier
    // tests may have raised it, so the value is compared with the one read just before.
    EXPECT_GT(FontStateNotifier::instance().value(), before);

    // The status is 200, so only a look at the content can tell that this is no font. Nothing may
    // remain of it: no registration, no manifest entry, no file.
    backend.on("GET", "/html.ttf", FakeResponse::text("<html>sorry</html>", 200, "text/html"));
    FontEntry html;
    html.family = QStringLiteral("Html");
    html.files = {{QStringLiteral("regular"), QString::fromStdString(backend.baseUrl() + "/html.ttf")}};
    run(FontService::cacheFont(html));
    EXPECT_FALSE(FontService::isFontRegistered(QStringLiteral("Html")));
    EXPECT_TRUE(FontService::manifest().empty());
    EXPECT_FALSE(QFileInfo::exists(FontService::fontsCacheDir() + QStringLiteral("/Html.ttf")));

    // A menu face is held for the picker only.
    FontEntry menu = serve(QStringLiteral("Menu Face"), 2);
    menu.menu = menu.regularUrl();
    run(FontService::ensureFontReady(menu, session, true));
    // Asserted first, since the next line dereferences the result.
    ASSERT_TRUE(FontService::previewFont(QStringLiteral("Menu Face_preview"), 20));
    EXPECT_TRUE(FontService::previewFont(QStringLiteral("Menu Face_preview"), 20)->isValid());
    // The menu face can be drawn from the preview store but is not to be found among the
    // registered faces.
    EXPECT_FALSE(FontService::face(QStringLiteral("Menu Face_preview")));
}

TEST_F(Fonts, CachedFacesReturnAfterRestartAndADeletedFileIsFetchedAgain)
{
    // The bytes are Lato's; what counts is the family name with spaces. The manifest keeps it as
    // it is, while the file name has underscores instead.
    const FontEntry lato = serve(QStringLiteral("Noto Sans JP"), 0);
    run(FontService::cacheFont(lato));
    const QString file = FontService::fontsCacheDir() + QStringLiteral("/Noto_Sans_JP.ttf");
    EXPECT_EQ(FontService::manifest().at(QStringLiteral("Noto Sans JP")), file);

    // The reset plays the restart: what is in memory is forgotten, and the cached file and its
    // manifest stay on disk.
    FontService::resetForTesting();
    run(FontService::loadCachedFonts());
    ASSERT_TRUE(FontService::isFontRegistered(QStringLiteral("Noto Sans JP")));
    EXPECT_EQ(FontService::face(QStringLiteral("Noto Sans JP"))->file, file);
    // Still the one request from the first download, so the face came back from disk.
    EXPECT_EQ(backend.requestCount(), 1u);

    // Export: the catalogue entry is needed to fetch again.
    FontService::resetForTesting();
    ASSERT_TRUE(QFile::remove(file));
    // The manifest alone is not enough: an entry whose file is gone must not register a face.
    run(FontService::loadCachedFonts());
    EXPECT_FALSE(FontService::isFontRegistered(QStringLiteral("Noto Sans JP")));
    run(FontService::ensureFontReadyForExport(QStringLiteral("Noto Sans JP"))); // not in the catalogue: warning only
    EXPECT_FALSE(FontService::isFontRegistered(QStringLiteral("Noto Sans JP")));
    // With the entry at hand the address is known, so this downloads the font a second time and
    // puts the file back under the same name.
    run(FontService::cacheFont(lato));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(backend.requestCount(), 2u);

    run(FontService::ensureFontReadyForExport(QStringLiteral("Arial")));
    EXPECT_EQ(backend.requestCount(), 2u) << "system names need nothing";
}

// A downloaded face is what both the toolkit and the native text layer draw, at the
// same width, so on-screen bounds match the export.
TEST_F(Fonts, ToolkitAndPangoAgreeOnDownloadedFaces)
{
    struct Case {
        const char* family;
        int font;
        const char* text;
    };
    // Devanagari and Arabic need their letters joined and reordered, so equal widths there also
    // show that both sides shape the text alike.
    const Case cases[] = {
        {"Latin Face", 0, "Breaking news from the city hall"},
        {"Devanagari Face", 2, "यह एक डेमो टेक्स्ट है जो फॉन्ट दिखाता है"},
        {"Arabic Face", 3, "یہ ایک ڈیمو ٹیکسٹ ہے جو فونٹ دکھاتا ہے"},
    };
    for (const Case& c : cases) {
        const FontEntry entry = serve(QString::fromLatin1(c.family), c.font);
        run(FontService::cacheFont(entry));
        const auto face = FontService::face(entry.family);
        ASSERT_TRUE(face) << c.family;
        QFont font(face->qtFamily);
        font.setPixelSize(48);
        const double qtWidth = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(c.text));
        const PangoTextRun pango = pangoTextRun(face->qtFamily, QString::fromUtf8(c.text), 48);
        // The family is compared first: if Pango had quietly taken another font, the width could
        // still come out close by chance.
        EXPECT_EQ(pango.family, face->qtFamily) << c.family;
        EXPECT_NEAR(pango.width, qtWidth, qtWidth * 0.02) << c.family;
    }
}

TEST(FontRules, WeightsBytesAndLiveSources)
{
    testsupport::IsolatedHome home;
    FontService::resetForTesting();
    EXPECT_EQ(FontService::getWeightsForFamily(QStringLiteral("Mukta")), (QList<int>{200, 300, 400, 500, 600, 700, 800}));
    // A family that is not known is taken to have just regular and bold.
    EXPECT_EQ(FontService::getWeightsForFamily(QStringLiteral("Unknown")), (QList<int>{400, 700}));

    struct PathCase {
        const char* family;
        int weight;
        bool italic;
        const char* path;
    };
    // Weight 400 in italic is named "Italic", not "RegularItalic"; 450 goes to the regular file;
    // and a family without a shipped file gives an empty path.
    const PathCase paths[] = {
        {"Poppins", 600, true, "assets/preloaded_fonts/Poppins-SemiBoldItalic.ttf"},
        {"Poppins", 400, true, "assets/preloaded_fonts/Poppins-Italic.ttf"},
        {"Tiro Devanagari Hindi", 400, false, "assets/preloaded_fonts/TiroDevanagariHindi-Regular.ttf"},
        {"Hind", 450, false, "assets/preloaded_fonts/Hind-Regular.ttf"},
        {"Lato", 400, false, ""},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(FontService::preloadedAssetPath(QString::fromLatin1(c.family), c.weight, c.italic), QString::fromLatin1(c.path))
            << c.family << c.weight;

    EXPECT_EQ(FontService::safeName(QStringLiteral("Noto Sans JP")), QStringLiteral("Noto_Sans_JP"));
    EXPECT_EQ(FontService::liveFontSource(QString()).path, QString());
    // Of a CSS-like list the first family counts. No weight is given, and the bold file is what
    // comes back, with the flag set to match.
    const LiveFontSource poppins = FontService::liveFontSource(QStringLiteral("Poppins, sans-serif"));
    EXPECT_EQ(poppins.path, QStringLiteral("asset:assets/preloaded_fonts/Poppins-Bold.ttf"));
    EXPECT_TRUE(poppins.bold);
    EXPECT_FALSE(FontService::getFontBytes(QStringLiteral("Nothing"), false, 400));
}

// The shipped stand-ins register by path under their own family and weight.
TEST(FontRules, PreloadedFamiliesDrawByName)
{
    // No fixture here, so the test clears the service itself before registering.
    FontService::resetForTesting();
    FontService::registerPreloadedFonts();
    struct Case {
        const char* name;
        const char* family;
        int weight;
        bool italic;
    };
    // Shipped faces are looked up by family, a bar and the weight, with "italic" added directly
    // for slanted ones, as in "Poppins|600italic".
    const Case cases[] = {
        {"Poppins|600italic", "Poppins", 600, true},
        {"Mukta|800", "Mukta", 800, false},
        {"Tiro Devanagari Hindi|400", "Tiro Devanagari Hindi", 400, false},
    };
    for (const Case& c : cases) {
        const auto face = FontService::face(QString::fromLatin1(c.name));
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->qtFamily, QString::fromLatin1(c.family));
        EXPECT_EQ(face->weight, c.weight) << c.name;
        EXPECT_EQ(face->italic, c.italic) << c.name;
        QFont font(face->qtFamily);
        font.setWeight(QFont::Weight(c.weight));
        font.setItalic(c.italic);
        // The toolkit puts another font in place of one it lacks without saying so; an exact match
        // shows that the registered face itself was taken.
        EXPECT_TRUE(QFontInfo(font).exactMatch()) << c.name;
    }
    const auto bytes = FontService::getFontBytes(QStringLiteral("Poppins"), true, 600);
    ASSERT_TRUE(bytes);
    // The family is read from the returned bytes themselves, without the registered fonts; the
    // size of 12 has no bearing on it.
    EXPECT_EQ(QRawFont(*bytes, 12).familyName(), QStringLiteral("Poppins"));
    // Hind ships no italics and no 900: the nearest upright weight answers.
    EXPECT_TRUE(FontService::getFontBytes(QStringLiteral("Hind"), false, 900));
}

} // namespace

namespace {

// A minimal sfnt with one 'name' table holding the given nameID 1 records.
QByteArray fontWithNames(const std::vector<std::pair<int, QByteArray>>& records)
{
    // Numbers in an sfnt file are big-endian: 0x0102 is written as 01 02, and the 32-bit form is
    // two such halves, the high one first.
    auto u16 = [](QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto u32 = [&](QByteArray& b, int v) { u16(b, v >> 16); u16(b, v & 0xFFFF); };
    QByteArray storage;
    QByteArray table;
    // Table header: format 0, the number of records, and where the texts begin. That is after 6
    // bytes of header and 12 for each record, so at 30 for two records.
    u16(table, 0);
    u16(table, int(records.size()));
    u16(table, 6 + 12 * int(records.size()));
    for (const auto& [platform, text] : records) {
        // One record: platform, encoding (1 is Unicode for Windows, 0 is Roman for the Mac),
        // language, name ID 1 for the family, then length and offset. The offset is taken before
        // the text is added, so the first is 0 and the second equals the first text's length.
        u16(table, platform);
        u16(table, platform == 3 ? 1 : 0);
        u16(table, 0);
        u16(table, 1);
        u16(table, int(text.size()));
        u16(table, int(storage.size()));
        storage += text;
    }
    table += storage;
    // The length is given because the literal holds zero bytes, at which it would otherwise end.
    QByteArray font("\x00\x01\x00\x00", 4);
    // One table, then the three search fields, left at 0.
    u16(font, 1);
    u16(font, 0);
    u16(font, 0);
    u16(font, 0);
    font += "name";
    // The checksum stays 0. The offset after it is 28: 12 bytes of file header and 16 for the
    // single directory entry.
    u32(font, 0);
    u32(font, 12 + 16);
    u32(font, int(table.size()));
    return font + table;
}

// Names for the Windows platform are stored as UTF-16 with the high byte first, so "F" becomes 00
// 46.
QByteArray utf16be(const QString& s)
{
    QByteArray out;
    for (const QChar c : s)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
}

TEST(FontNames, WindowsNameWinsAndFileNamesFallBack)
{
    const QByteArray mac("Foo Mac");
    const QByteArray win = utf16be(QStringLiteral("Foo Win"));
    // The Windows name wins in either order of the records, so it is not simply the first or the
    // last that is taken. A blank one does not count, and the Mac name answers then.
    EXPECT_EQ(FontNameTable::family(fontWithNames({{1, mac}, {3, win}})), QStringLiteral("Foo Win"));
    EXPECT_EQ(FontNameTable::family(fontWithNames({{3, win}, {1, mac}})), QStringLiteral("Foo Win"));
    EXPECT_EQ(FontNameTable::family(fontWithNames({{3, utf16be(QStringLiteral("   "))}, {1, mac}})), QStringLiteral("Foo Mac"));
    // Cut anywhere, the reader answers without reading past the end.
    const QByteArray whole = fontWithNames({{3, win}});
    // Every shorter length is tried, from nothing to one byte less than the whole. The answers are
    // not compared; the reader only has to return from each cut.
    for (int n = 0; n < whole.size(); ++n)
        FontNameTable::family(whole.left(n));

    struct Case {
        const char* path;
        const char* family;
    };
    // Backslashes part folders too, and the case of the extension does not matter. A style word at
    // the end is dropped, while "-Font" is no style and stays, with its dash turned into a space.
    const Case cases[] = {
        {"C:\\Fonts\\Open_Sans-SemiBoldItalic.ttf", "Open Sans"},
        {"/home/u/My-Font.OTF", "My Font"},
        {"/x/Brand_bold.Ttf", "Brand"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontNameTable::familyFromFileName(QString::fromLatin1(c.path)), QString::fromLatin1(c.family)) << c.path;
}

TEST(CustomFonts, ImportListRestartAndRefusals)
{
    testsupport::IsolatedHome home;
    FontService::resetForTesting();
    const auto dejavu = run(FontService::addCustomFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->family, QStringLiteral("DejaVu Sans"));
    // The font is copied into the service's own folder under a name that begins with its family,
    // so the entry does not hang on the original file.
    EXPECT_TRUE(dejavu->filePath.startsWith(FontService::customFontsDir() + QStringLiteral("/DejaVu_Sans_")));
    const auto again = run(FontService::addCustomFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
    EXPECT_EQ(again->filePath, dejavu->filePath) << "the listed entry, nothing copied";

    const auto cjk = run(FontService::addCustomFont(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")));
    ASSERT_TRUE(cjk);
    // Only the start of the name is checked, as a collection holds several families and the rest
    // depends on which one is read. The copy keeps the .ttc ending.
    EXPECT_TRUE(cjk->family.startsWith(QStringLiteral("Noto Sans CJK"))) << cjk->family.toStdString();
    EXPECT_TRUE(cjk->filePath.endsWith(QStringLiteral(".ttc")));

    // As after a restart: both fonts have to come back from what is on disk.
    FontService::resetForTesting();
    run(FontService::loadCustomFonts());
    EXPECT_EQ(FontService::customFonts().size(), 2);
    EXPECT_TRUE(FontService::isFontRegistered(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(FontService::isFontRegistered(cjk->family));
    EXPECT_TRUE(FontService::getFontBytes(QStringLiteral("DejaVu Sans"), false, 400));

    testsupport::TempDir dir;
    auto put = [&](const std::string& name, const QByteArray& bytes) {
        const QString path = QString::fromStdString((dir / name).string());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    QFile real(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray serif = real.readAll();
    // A fixed formula (13, 151, 38, ...) makes noise that is the same on each run, so a failure
    // can be repeated.
    QByteArray random(4000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    // Each is refused for another reason: a web font signature, fewer bytes than a signature has,
    // a real font cut short, noise, and a readable name table with no glyphs behind it. Finding a
    // family name is therefore not enough for an import.
    const QString refused[] = {
        put("web.woff", QByteArray("wOFF") + serif.mid(4, 2000)),
        put("tiny.ttf", QByteArray("\x00\x01\x00", 3)),
        put("cut.ttf", serif.left(3000)),
        put("random.ttf", random),
        put("header-only.ttf", fontWithNames({{1, "Only Names"}})),
    };
    for (const QString& path : refused)
        EXPECT_FALSE(run(FontService::addCustomFont(path))) << path.toStdString();
    // Still the two accepted fonts, the .ttf and the .ttc, which both match the first pattern; the
    // refused files left no copies behind.
    EXPECT_EQ(QDir(FontService::customFontsDir()).entryList({QStringLiteral("*.tt*"), QStringLiteral("*.otf")}, QDir::Files).size(), 2);

    // Removing a listed font also deletes its copy. A name that is not listed changes nothing, so
    // one font remains.
    run(FontService::removeCustomFont(QStringLiteral("DejaVu Sans")));
    run(FontService::removeCustomFont(QStringLiteral("Not Listed")));
    EXPECT_EQ(FontService::customFonts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dejavu->filePath));
}

} // namespace
