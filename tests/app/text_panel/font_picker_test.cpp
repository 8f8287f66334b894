// The font picker against packaged fonts served by the fake backend on 127.0.0.1:
// previews only for the rows in view and five more, three downloads at most, a subset
// change that drops the old subset's queue, the pick rules, failing picks, import.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/data/preloaded_fonts.h"
#include "app/services/font_service.h"
#include "app/services/recent_fonts_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/font_catalogue_model.h"
#include "app/widgets/font_pick_rules.h"
#include "app/widgets/font_picker_sheet.h"

#include "font_catalogue_fixture.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// These files must be installed at these paths: fontFileBytes gives an empty string for a file it
// cannot open, and the backend would then serve empty fonts.
const char* const kLatoRegular = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
const char* const kLatoItalic = "/usr/share/fonts/truetype/lato/Lato-Italic.ttf";
const char* const kLatoBoldItalic = "/usr/share/fonts/truetype/lato/Lato-BoldItalic.ttf";
const char* const kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

QStringList pathsOf(const std::vector<testsupport::RecordedRequest>& requests)
{
    // Keeps the order in which the backend recorded the requests and keeps repeats, so tests can
    // count how often a path was asked for.
    QStringList out;
    for (const auto& r : requests)
        out << QString::fromStdString(r.path);
    return out;
}

// A catalogue of `latin` Latin fonts (menu faces at /menu/<i>.ttf, regular faces at
// /reg/<i>.ttf) and `hindi` Devanagari fonts (/dev/<i>.ttf), plus the named fonts the
// pick tests use; every file is a real packaged font.
class Picker : public FontCatalogueFixture {
protected:
    void TearDown() override
    {
        // The import test installs a chooser that refers to its local variables. It has to go
        // before another test can call it.
        FontPickerSheet::setFileChooserForTesting({});
        FontCatalogueFixture::TearDown();
    }

    // The order of the items fixes the row numbers the tests use. The two named fonts at the end
    // belong to "latin-ext" alone, so they change neither the Latin nor the Devanagari counts, and
    // in their own subset they are row 0 (Variant Face) and row 1 (Broken Face).
    void serveCatalogue(int latin, int hindi, int pauseMs)
    {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        const std::string lato = fontFileBytes(kLatoRegular);
        const std::string deva = fontFileBytes(kNotoDevanagari);
        // Stretches a download by a pause between chunks. The times named in the tests count on
        // about 20 chunks for the Latin file: 20 x 30 ms is 0.6 s, 20 x 100 ms is 2 s.
        auto slow = [&](const std::string& bytes) {
            FakeResponse r = FakeResponse::bytes(bytes, "font/ttf");
            r.chunkBytes = 32768;
            r.chunkPauseMs = pauseMs;
            return r;
        };
        for (int i = 0; i < latin; ++i) {
            const std::string n = std::to_string(i);
            backend.on("GET", "/menu/" + n + ".ttf", slow(lato));
            backend.on("GET", "/reg/" + n + ".ttf", slow(lato));
            // Menu and regular face have different paths, so a request shows which of the two the
            // picker wanted.
            items.push_back({{"family", "Latin Face " + n}, {"variants", {"regular"}}, {"subsets", {"latin"}},
                             {"files", {{"regular", url("/reg/" + n + ".ttf")}}}, {"menu", url("/menu/" + n + ".ttf")}});
        }
        for (int i = 0; i < hindi; ++i) {
            const std::string n = std::to_string(i);
            backend.on("GET", "/dev/" + n + ".ttf", slow(deva));
            // Menu and regular face share one path here, so the request does not tell them apart;
            // the subset test looks at the registered name instead.
            items.push_back({{"family", "Deva Face " + n}, {"variants", {"regular"}}, {"subsets", {"devanagari"}},
                             {"files", {{"regular", url("/dev/" + n + ".ttf")}}}, {"menu", url("/dev/" + n + ".ttf")}});
        }
        backend.on("GET", "/v/regular.ttf", FakeResponse::bytes(lato, "font/ttf"));
        backend.on("GET", "/v/italic.ttf", FakeResponse::bytes(fontFileBytes(kLatoItalic), "font/ttf"));
        backend.on("GET", "/v/700italic.ttf", FakeResponse::bytes(fontFileBytes(kLatoBoldItalic), "font/ttf"));
        backend.on("GET", "/v/300italic.ttf", FakeResponse::bytes(fontFileBytes(kLatoItalic), "font/ttf"));
        // "bolder" has no file and is no valid key; it is there to be dropped, leaving four
        // variants.
        items.push_back({{"family", "Variant Face"},
                         {"variants", {"regular", "italic", "700italic", "300italic", "bolder"}},
                         {"subsets", {"latin-ext"}},
                         {"files",
                          {{"regular", url("/v/regular.ttf")},
                           {"italic", url("/v/italic.ttf")},
                           {"700italic", url("/v/700italic.ttf")},
                           {"300italic", url("/v/300italic.ttf")}}},
                         {"menu", url("/v/regular.ttf")}});
        // Nothing is set up to serve /missing.ttf, so both the preview and the pick of this font
        // fail.
        items.push_back({{"family", "Broken Face"}, {"variants", {"regular"}}, {"subsets", {"latin-ext"}},
                         {"files", {{"regular", url("/missing.ttf")}}}, {"menu", url("/missing.ttf")}});
        // Comes last because it writes the finished list and loads it into the font service.
        writeCatalogue(items);
    }

    // A picker shown on the catalogue tab.
    std::unique_ptr<FontPickerSheet> openOnCatalogue(std::optional<QString> language = std::nullopt)
    {
        auto sheet = std::make_unique<FontPickerSheet>(std::nullopt, language);
        // Shown before the tab is chosen, since the previews depend on which rows the view really
        // has room for; the short spin lets the pending events run.
        sheet->show();
        sheet->tabBar()->setCurrentIndex(FontPickerSheet::CatalogueTab);
        spin(30);
        return sheet;
    }
};

int lastRowInView(const FontPickerSheet& sheet)
{
    const QListView* view = sheet.catalogueView();
    const int offset = view->verticalScrollBar()->value();
    // Rounds up, so a row that is partly in view counts, and the result is one past the last such
    // row. With rows of 50 px, say, a view of 420 px at offset 0 gives (0 + 420 + 49) / 50 = 9,
    // that is rows 0 to 8, row 8 being cut off.
    return (offset + view->viewport()->height() + FontCatalogueModel::kRowHeight - 1) / FontCatalogueModel::kRowHeight;
}

} // namespace

// Checks the pure rules between variant keys, pick results and recent entries, without a sheet or
// a backend.
TEST(FontPickRulesTest, VariantKeysAndPicks)
{
    using namespace FontPickRules;
    std::vector<QString> labels;
    // Six keys in mixed order give four lines: "700" and "bold" are the same variant, as are
    // "700italic" and "boldItalic". The lines are sorted by weight, upright before italic.
    for (const VariantInfo& v : variantList({QStringLiteral("700italic"), QStringLiteral("700"), QStringLiteral("italic"),
                                             QStringLiteral("regular"), QStringLiteral("bold"), QStringLiteral("boldItalic")}))
        labels.push_back(v.label);
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Regular"), QStringLiteral("Regular Italic"),
                                            QStringLiteral("Bold"), QStringLiteral("Bold Italic")}));

    struct Pick {
        std::optional<QString> key;
        FontPickResult result;
    };
    const QString f = QStringLiteral("F");
    // The values after the family are bold, italic and weight. No key leaves all three empty,
    // which differs from "regular", where they are set to false, false and 400. Bold follows from
    // the weight: true for 700 and 900, false for 400.
    const Pick picks[] = {
        {std::nullopt, {f, {}, {}, {}}},
        {QStringLiteral("italic"), {f, false, true, 400}},
        {QStringLiteral("700italic"), {f, true, true, 700}},
        {QStringLiteral("regular"), {f, false, false, 400}},
        {QStringLiteral("900"), {f, true, false, 900}},
    };
    for (const Pick& p : picks)
        EXPECT_EQ(catalogueResult(f, p.key), p.result) << p.key.value_or(QStringLiteral("<none>")).toStdString();

    // Upright 400 and a missing weight both mean the plain family, so there is no key. Italic 400
    // is written "italic" and not "400italic", while other weights keep their number.
    EXPECT_EQ(recentVariantKey(400, false), std::nullopt);
    EXPECT_EQ(recentVariantKey(std::nullopt, false), std::nullopt);
    EXPECT_EQ(recentVariantKey(300, true), QStringLiteral("300italic"));
    EXPECT_EQ(recentVariantKey(700, false), QStringLiteral("700"));
    EXPECT_EQ(recentVariantKey(400, true), QStringLiteral("italic"));

    // "Black Italic" of the first shipped family; "Regular" of the last.
    const auto fonts = preloadedFonts();
    // Guards the reads of variants[17], the last of the 18.
    ASSERT_EQ(fonts[0].variants.size(), 18u);
    EXPECT_EQ(fonts[0].variants[17].name, QStringLiteral("Black Italic"));
    EXPECT_EQ(bestResult(fonts[0].family, fonts[0].variants[17]), (FontPickResult{QStringLiteral("Poppins"), true, true, 900}));
    EXPECT_EQ(bestResult(fonts[4].family, fonts[4].variants[0]),
              (FontPickResult{QStringLiteral("Tiro Devanagari Hindi"), false, false, 400}));
    RecentFontEntry custom;
    custom.family = QStringLiteral("My Font");
    custom.isItalic = true;
    // An entry without a weight gives bold false and leaves the weight empty; no 400 is put in its
    // place.
    EXPECT_EQ(recentResult(custom), (FontPickResult{QStringLiteral("My Font"), false, true, {}}));
    // 350 goes down to the lower hundred, while 1200 becomes the regular 400 and is not cut to the
    // heaviest weight.
    EXPECT_EQ(drawingWeight(350), 300);
    EXPECT_EQ(drawingWeight(1200), 400);
}

// Opens a list of 60 slow fonts, checks which previews are fetched and how many at once, then
// jumps down the list and checks that the fetching follows the view after a pause.
TEST_F(Picker, PreviewsOnlyForRowsInViewAndFiveMoreThreeAtATime)
{
    serveCatalogue(60, 0, 30); // a preview takes ~0.6 s to come: the three at a time overlap
    auto sheet = openOnCatalogue();
    EXPECT_EQ(sheet->selectedSubset(), QStringLiteral("latin")) << "nobody signed in";
    EXPECT_EQ(sheet->catalogueCount()->text(), QStringLiteral("60 fonts"));
    // The bound depends on the real height of the view, so it is computed and not fixed: with 9
    // rows in view it is 14, that is rows 0 to 13. The minimum keeps it within the 60 fonts.
    const int expected = std::min(lastRowInView(*sheet) + 5, 60);
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() >= size_t(expected); }, 20000))
        << backend.requestCount() << " of " << expected << ", view " << sheet->catalogueView()->viewport()->height();
    // The wait above ends as soon as enough requests have come; this extra time lets a request too
    // many show up before the count is compared.
    spin(300);
    const QStringList paths = pathsOf(backend.requests());
    EXPECT_EQ(paths.size(), expected);
    for (const QString& p : paths) {
        ASSERT_TRUE(p.startsWith(QStringLiteral("/menu/"))) << p.toStdString() << ": Latin previews use the menu face";
        // Cuts the row number out of the path: "/menu/13.ttf" loses 6 characters in front and 4 at
        // the end, which leaves 13.
        EXPECT_LT(p.mid(6).chopped(4).toInt(), expected) << p.toStdString();
    }
    EXPECT_LE(backend.maxInFlight(), 3);
    // The preview is registered under a name of its own, so a menu face does not pass for the real
    // font "Latin Face 0".
    ASSERT_TRUE(waitUntil([&] { return FontService::isFontRegistered(QStringLiteral("Latin Face 0_preview")); }, 10000));

    // Scrolling to row 30: after the pause, rows 30.. are asked for.
    backend.clearRequests();
    sheet->catalogueView()->verticalScrollBar()->setValue(30 * FontCatalogueModel::kRowHeight);
    // Well under the pause of 150 ms, so a request seen here would mean that scrolling fetches at
    // once.
    spin(40);
    EXPECT_EQ(backend.requestCount(), 0u) << "nothing before the 150 ms pause";
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() >= 1; }, 5000));
    spin(500);
    for (const QString& p : pathsOf(backend.requests())) {
        const int row = p.mid(6).chopped(4).toInt();
        // The rows jumped over, between the first screen and row 30, must not be fetched.
        EXPECT_GE(row, 30);
        EXPECT_LT(row, lastRowInView(*sheet) + 5);
    }
    EXPECT_LE(backend.maxInFlight(), 3);
}

// Changes the subset while Latin previews are downloading and more are queued, and checks that the
// queue is dropped, the list starts at its top and the new subset gets its previews.
TEST_F(Picker, ASubsetChangeMidScrollStartsAtTheTopAndDropsTheOldQueue)
{
    serveCatalogue(60, 40, 100); // a Latin preview takes ~2 s: the first three are still coming at the change
    auto sheet = openOnCatalogue();
    sheet->catalogueView()->verticalScrollBar()->setValue(20 * FontCatalogueModel::kRowHeight);
    // Three is the most that may run at once, so from here on further Latin previews can just be
    // waiting in the queue.
    ASSERT_TRUE(waitUntil([&] { return backend.requestCount() >= 3; }, 5000));
    const int before = sheet->previewSession();
    sheet->chooseSubset(QStringLiteral("devanagari"));
    // Counted right after the change: downloads already on the way may finish, but the number of
    // Latin requests must stay the same from here on.
    const size_t latinAsked = size_t(pathsOf(backend.requests()).filter(QStringLiteral("/menu/")).size());
    EXPECT_GT(sheet->previewSession(), before);
    ASSERT_TRUE(waitUntil([&] { return pathsOf(backend.requests()).filter(QStringLiteral("/dev/")).size() >= 3; }, 15000));
    // Gives a queue that was wrongly kept the time to send a request before the counts are
    // compared.
    spin(600);
    EXPECT_EQ(sheet->catalogueView()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(sheet->catalogueCount()->text(), QStringLiteral("40 fonts"));
    EXPECT_EQ(size_t(pathsOf(backend.requests()).filter(QStringLiteral("/menu/")).size()), latinAsked)
        << "the queued Latin previews were never asked for";
    // A single request, although the catalogue names this path as both the menu and the regular
    // file.
    EXPECT_EQ(pathsOf(backend.requests()).filter(QStringLiteral("/dev/0.ttf")).size(), 1);
    // Registered under the plain family name, without the "_preview" ending of the Latin menu
    // faces.
    ASSERT_TRUE(waitUntil([] { return FontService::isFontRegistered(QStringLiteral("Deva Face 0")); }, 15000));
}

TEST_F(Picker, TheLanguageChoosesTheFirstSubsetAndEmptySubsetsSayNoFonts)
{
    serveCatalogue(2, 2, 0);
    // The language is matched without the blanks around it.
    EXPECT_EQ(FontPickerSheet(std::nullopt, QStringLiteral(" Hindi ")).selectedSubset(), QStringLiteral("devanagari"));
    // No font of the catalogue has the subset chosen for Greek, so the list starts empty.
    FontPickerSheet sheet(std::nullopt, QStringLiteral("Greek"));
    EXPECT_EQ(sheet.catalogueCount()->text(), QStringLiteral("0 fonts"));
    // isHidden() is used because the sheet is not shown here; isVisible() would be false for all
    // its children, whatever state they are in.
    EXPECT_FALSE(sheet.catalogueEmpty()->isHidden());
    EXPECT_EQ(sheet.catalogueEmpty()->text(), QStringLiteral("No fonts found"));
    sheet.chooseSubset(QStringLiteral("latin"));
    // The search ignores case and stays within the subset: "Latin Face 1" matches, while "Deva
    // Face 1" is not counted. The count text keeps its plural for one font.
    sheet.searchField()->setText(QStringLiteral("face 1"));
    EXPECT_EQ(sheet.catalogueCount()->text(), QStringLiteral("1 fonts"));
    sheet.searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(sheet.catalogueCount()->text(), QStringLiteral("0 fonts"));
    // An empty recent list is reported as one text, the hint itself, and not as an empty list.
    EXPECT_EQ(sheet.recentTexts(), QStringList{QStringLiteral("No recent fonts yet\nFonts you use will appear here")});
}

// Picks two variants from the expanded row and checks the result, the file fetched and the recent
// entry, then picks a font again from the recent list.
TEST_F(Picker, CataloguePicksFollowTheirKeysAndAreRemembered)
{
    serveCatalogue(0, 0, 0);
    struct Case {
        const char* name;
        int variant; // line of the expanded row; -1 not expanded
        FontPickResult result;
        const char* variantPath;
    };
    // Variant lines in order: Light Italic, Regular, Regular Italic, Bold Italic.
    const Case cases[] = {
        {"italic", 2, {QStringLiteral("Variant Face"), false, true, 400}, "/v/italic.ttf"},
        {"700italic", 3, {QStringLiteral("Variant Face"), true, true, 700}, "/v/700italic.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with a fresh font service, so a face loaded by the case before cannot
        // stand in for the download expected below. The catalogue file is still in the home folder
        // and is set and loaded again.
        FontService::resetForTesting();
        FontService::setCatalogueAssetForTesting(home.path("fonts.json"));
        run(FontService::init());
        auto sheet = openOnCatalogue(QStringLiteral("Czech"));
        sheet->chooseSubset(QStringLiteral("latin-ext"));
        ASSERT_EQ(sheet->catalogueModel()->rowCount(), 2);
        EXPECT_EQ(sheet->catalogueModel()->variants(0).size(), 4u) << "the key \"bolder\" is left out";
        // A font with several variants opens its lines on the first tap; the pick needs a second
        // tap with a line number.
        sheet->tapCatalogueRow(0);
        ASSERT_TRUE(sheet->catalogueModel()->isExpanded(0));
        backend.clearRequests();
        sheet->tapCatalogueRow(0, c.variant);
        // Checked before any event runs, so the progress card has to appear within the tap itself.
        EXPECT_EQ(sheet->progressText(), QStringLiteral("Loading font..."));
        // The sheet closes itself once the font is loaded.
        ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 10000));
        EXPECT_EQ(sheet->result(), c.result);
        // Looks for the path among all requests, because previews may have been fetched as well.
        EXPECT_TRUE(pathsOf(backend.requests()).contains(QString::fromLatin1(c.variantPath)));
        // The recent list is saved through AtomicJsonFile; reading it before the pending writes
        // are done could miss the new entry.
        ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 5000));
        const QList<RecentFontEntry> recent = run(RecentFontsService::getRecent());
        ASSERT_FALSE(recent.isEmpty());
        EXPECT_EQ(recent.first().family, QStringLiteral("Variant Face"));
        EXPECT_EQ(recent.first().fontWeight, c.result.fontWeight);
        EXPECT_EQ(recent.first().isItalic, *c.result.isItalic);
    }

    // The recent entry (300, italic) is picked again with the key "300italic".
    RecentFontEntry light;
    light.family = QStringLiteral("Variant Face");
    light.fontWeight = 300;
    light.isItalic = true;
    run(RecentFontsService::addRecent(light));
    auto sheet = openOnCatalogue();
    // The recent list appears some time after the sheet opens, and pickRecent(0) needs the new
    // entry to be in first place.
    ASSERT_TRUE(waitUntil([&] { return !sheet->recentTexts().isEmpty() &&
                                       sheet->recentTexts().first() == QStringLiteral("Variant Face"); }, 5000));
    backend.clearRequests();
    sheet->pickRecent(0);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 10000));
    // A face that is already registered needs no download, so either the request or the registered
    // name "Variant Face|300italic" shows that the right key was used.
    EXPECT_TRUE(pathsOf(backend.requests()).contains(QStringLiteral("/v/300italic.ttf")) ||
                FontService::isFontRegistered(QStringLiteral("Variant Face|300italic")));
    EXPECT_EQ(sheet->result(), (FontPickResult{QStringLiteral("Variant Face"), false, true, 300}));
}

TEST_F(Picker, AFailingPickStaysOpenAndClosingRemembersNothing)
{
    serveCatalogue(0, 0, 0);
    auto sheet = openOnCatalogue();
    sheet->chooseSubset(QStringLiteral("latin-ext"));
    ASSERT_EQ(sheet->catalogueModel()->entry(1).family, QStringLiteral("Broken Face"));
    // With a single variant there is nothing to expand, so the first tap is already the pick.
    sheet->tapCatalogueRow(1);
    ASSERT_TRUE(waitUntil([&] { return sheet->message()->isVisible(); }, 10000));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->message()->text().contains(QStringLiteral("Broken Face")));
    // The progress card must go on failure too, or the open sheet would seem to be loading still.
    EXPECT_TRUE(sheet->progressText().isEmpty());
    EXPECT_FALSE(sheet->result());
    // Closing without a pick answers nothing and writes no recent entry.
    sheet->reject();
    EXPECT_FALSE(sheet->result());
    // Leaves time for a write started by mistake to finish before the recent list is read.
    spin(100);
    EXPECT_TRUE(run(RecentFontsService::getRecent()).isEmpty());
}

// Runs the import four times through one chooser: a file that is no font, a real font, the same
// font again, and a cancelled choice.
TEST_F(Picker, ImportRefusesNonFontsAndListsAFamilyOnce)
{
    serveCatalogue(0, 0, 0);
    const QString junk = home.path("junk.ttf");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .ttf, so the refusal has to come from reading the content and not from the
    // suffix.
    f.write("abc");
    f.close();
    std::optional<QString> next = junk;
    // The chooser reads next at the time of the call, so assigning it below decides what the
    // following import gets.
    FontPickerSheet::setFileChooserForTesting([&](QWidget*) { return next; });
    // Messages stay up 3 s; here only their going counts.
    EXPECT_EQ(FontPickerSheet::kMessageMs, 3000);
    FontPickerSheet sheet(std::nullopt, std::nullopt);
    sheet.setMessageMsForTesting(300);
    sheet.show();
    sheet.tabBar()->setCurrentIndex(FontPickerSheet::CustomTab);
    EXPECT_EQ(sheet.customTexts(), QStringList{QStringLiteral("No custom fonts yet\nTap \"Import Font\" to add")});
    sheet.importFont();
    ASSERT_TRUE(waitUntil([&] { return sheet.message()->isVisible(); }, 5000));
    EXPECT_EQ(sheet.message()->text(), QStringLiteral("Invalid font file. Only .ttf and .otf files are supported."));
    ASSERT_TRUE(waitUntil([&] { return !sheet.message()->isVisible(); }, 5000)) << "gone after its time";
    // A message shown wrongly below stays up long enough to be seen.
    sheet.setMessageMsForTesting(FontPickerSheet::kMessageMs);

    next = QString::fromLatin1(kLatoItalic);
    sheet.importFont();
    ASSERT_TRUE(waitUntil([&] { return FontService::customFonts().size() == 1; }, 5000));
    spin(50);
    // The same file a second time: the family must not be listed twice, and no message appears.
    sheet.importFont();
    // The import is over once its progress card is gone; a message would be up by then.
    ASSERT_TRUE(waitUntil([&] { return sheet.progressText().isEmpty(); }, 5000));
    EXPECT_EQ(FontService::customFonts().size(), 1);
    EXPECT_FALSE(sheet.message()->isVisible()) << "no message for a family already imported";
    EXPECT_EQ(sheet.customTexts(), QStringList{FontService::customFonts().first().family});
    EXPECT_EQ(sheet.customCount()->text(), QStringLiteral("1 custom font"));
    // A cancelled chooser changes nothing; a pick of the row answers only the family.
    next.reset();
    sheet.importFont();
    sheet.pickCustom(0);
    // For an imported font bold, italic and weight all stay empty, and the result is there at once
    // without a wait.
    EXPECT_EQ(sheet.result(), (FontPickResult{FontService::customFonts().first().family, {}, {}, {}}));
}
