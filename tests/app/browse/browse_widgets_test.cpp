// The browsing views: card taps and marks, frame geometry, the cached picture's states
// and retries, the scroll strip's arrows; and a gallery of them in both themes.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QWheelEvent>
#include <QToolButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "app/config/app_theme.h"
#include "app/services/asset_lookup.h"
#include "app/services/template_converter.h"
#include "app/models/size_classifier.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glass_category_chip.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/skeleton_shapes.h"
#include "app/widgets/template_card.h"
#include "browse_test_support.h"
#include "support/reading_contrast.h"
#include "support/wheel_pages.h"

using namespace browsetest;
using namespace std::chrono_literals;

namespace {

// These serve as keys: the fixture's lookup compares the whole string and decides how each one
// ends, so no server is needed.
const QString kCached = QStringLiteral("http://127.0.0.1:1/cached.png");
const QString kSlow = QStringLiteral("http://127.0.0.1:1/slow.png");
const QString kLate = QStringLiteral("http://127.0.0.1:1/late.png");
const QString kBroken = QStringLiteral("http://127.0.0.1:1/broken.png");

// Swaps the shared asset lookup for two functions under the test's control, so each picture state
// can be reached on demand. The functions use the fixture's picture and counter, and therefore
// must not stay installed after it.
class BrowseViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = makePng(home.path("pic/a.png"), QColor(0xFF1565C0u), QColor(0xFFFFB300u));
        AssetLookup::current().cachedPath = [this](const QString& url, AssetLookup::Kind) -> std::optional<QString> {
            // Only this address is answered at once; the others have to go through fetch.
            if (url == kCached)
                return picture;
            return std::nullopt;
        };
        AssetLookup::current().fetch = [this](const QString& url, AssetLookup::Kind) -> QCoro::Task<QString> {
            // Counted before any wait, so a download still under way is included.
            ++fetches;
            // An hour outlasts the test, which keeps the picture in its loading state.
            if (url == kSlow)
                co_await QCoro::sleepFor(1h);
            // Even the quick answers arrive later through the event loop, so tests have to wait
            // for the state to change.
            co_await QCoro::sleepFor(20ms);
            if (url == kLate)
                co_return picture;
            // kBroken ends here: a failed download reaches the widget as an exception.
            throw std::runtime_error("Download failed");
        };
    }
    // Puts the former lookup back while the fixture that the replacements point to still exists.
    void TearDown() override { AssetLookup::current() = saved; }
    // Copied while the fixture is constructed, which is before SetUp replaces the functions.
    AssetLookup saved = AssetLookup::current();

    IsolatedHome home;
    QString picture;
    int fetches = 0;
};

TEST_F(BrowseViews, CardTapsRememberTheSubcategoryAndRespectAssignMode)
{
    int taps = 0, hearts = 0, assigns = 0;
    TemplateCard::Options o;
    o.onTap = [&] { ++taps; };
    o.onFavouriteTap = [&] { ++hearts; };
    o.subcategoryId = QStringLiteral("17");
    o.subcategoryName = QStringLiteral("Elections");
    TemplateCard card(o);
    card.resize(160, 100);
    // A tap on the heart counts for the heart alone: the card is not opened and no subcategory is
    // remembered.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.heartRect().center());
    EXPECT_EQ(hearts, 1);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(TemplateConverter::loadRecentSubcategory());
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_EQ(taps, 1);
    const auto recent = TemplateConverter::loadRecentSubcategory();
    ASSERT_TRUE(recent);
    // The id was given as the text "17" but is read back as a number.
    EXPECT_EQ((*recent)["id"], 17);

    // Assign mode: no heart; a locked card ignores taps.
    o.assignSelected = true;
    o.assignLocked = true;
    o.onAssignTap = [&] { ++assigns; };
    TemplateCard locked(o);
    locked.resize(160, 100);
    EXPECT_FALSE(locked.heartShown());
    QTest::mouseClick(&locked, Qt::LeftButton, {}, locked.heartRect().center());
    // The sum stays at the one heart and one tap from before. The earlier callbacks are still set
    // in the options, so a tap leaking through to one of them would show here.
    EXPECT_EQ(assigns + hearts + taps, 2);
    o.assignLocked = false;
    // Built from the same options with only the lock lifted. onTap is still set, so taps staying
    // at 1 shows that assigning takes the place of opening.
    TemplateCard open(o);
    open.resize(160, 100);
    QTest::mouseClick(&open, Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_EQ(assigns, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(BrowseViews, FrameAndChipGeometry)
{
    // The frame adds 5 on each side of the child: 100 + 10 = 110 and 56.25 + 10 = 66.25. A size
    // raised to 1 gives 11 in the same way.
    GlassMoldCard mould(100, 56.25, new QWidget);
    EXPECT_EQ(mould.frameRect(), QRectF(0, 0, 110, 66.25));
    EXPECT_EQ(mould.child()->pos(), QPoint(5, 5));
    GlassMoldCard tiny(-3, 0, new QWidget); // raised to at least 1
    EXPECT_EQ(tiny.frameRect(), QRectF(0, 0, 11, 11));
    // The height follows the picture's side: 8 more for the frame, then the room for the shadow. A
    // side of 64 gives 72 plus that room.
    for (int side : {64, 66})
        EXPECT_EQ(GlassCategoryChip(300, side, std::nullopt, QStringLiteral("News")).height(),
                  side + 8 + GlassCategoryChip::kShadowRoom);
}

// The standard panel drawn over a plain ground: its rim, its light line (fading out
// towards both ends) and its shadow below, in each theme.
TEST_F(BrowseViews, PanelRimLightLineAndShadow)
{
    struct Case {
        bool dark;
        int rimLift;        // the rim's lift of the panel's left edge over black
        int lineMiddle;     // the light line's lift of the second row, mid-way
        int shadowBelow;    // the ground left 3 below the panel on white
    };
    for (const Case& c : {Case{true, 15, 31, 180}, Case{false, 67, 9, 232}}) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        auto* inner = new QWidget;
        inner->setFixedSize(360, 60);
        GlassContainer panel(inner, 20);
        panel.setDarkLook(c.dark);
        panel.resize(panel.sizeHint());
        // The last 6 rows lie below the panel and hold its shadow, so the panel's own middle is
        // half of h - 6, and row h - 3 is 3 below its edge.
        const int w = panel.width(), h = panel.height(), mid = (h - 6) / 2;
        // Drawn over an opaque ground, the translucent panel becomes plain readable pixels. Over
        // black, what shows is light the panel adds; over white, the darkening below it is the
        // shadow.
        const auto shot = [&](QColor ground) {
            QImage img(panel.size(), QImage::Format_RGB32);
            img.fill(ground);
            panel.render(&img);
            return img;
        };
        const QImage onBlack = shot(Qt::black), onWhite = shot(Qt::white);
        const auto grey = [](const QImage& img, int x, int y) { return qGreen(img.pixel(x, y)); };
        // Half of the fill seen 5 pixels further in is taken off the edge pixel, leaving the lift
        // that belongs to the rim.
        EXPECT_NEAR(grey(onBlack, 0, mid) - grey(onBlack, 5, mid) / 2, c.rimLift, 6);
        // Row 4 lies under the light line and gives the plain fill to compare with. The same pair
        // of rows near the left end, at x = 14, must be almost equal.
        EXPECT_NEAR(grey(onBlack, w / 2, 1) - grey(onBlack, w / 2, 4), c.lineMiddle, 5);
        EXPECT_LE(std::abs(grey(onBlack, 14, 1) - grey(onBlack, 14, 4)), 2) << "the line fades out at its ends";
        EXPECT_NEAR(grey(onWhite, w / 2, h - 3), c.shadowBelow, 12);
    }
}

TEST_F(BrowseViews, CachedImageStatesAndRetries)
{
    // The lookup answers during construction, so the picture is there before any event is handled
    // and fetch is not called.
    CachedImage cached(kCached, CachedImage::Fit::cover);
    EXPECT_EQ(cached.state(), CachedImage::State::shown); // first frame, no placeholder
    EXPECT_EQ(fetches, 0);

    CachedImage empty(QString(), CachedImage::Fit::cover);
    empty.resize(120, 120);
    ASSERT_TRUE(waitUntil([&] { return empty.state() == CachedImage::State::failed; }));
    // Each tap on the failed face spends one retry, and the empty address fails again each time.
    for (int retry = 0; retry < 2; ++retry) {
        QTest::mouseClick(&empty, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return empty.state() == CachedImage::State::failed; }));
    }
    EXPECT_EQ(empty.retriesLeft(), 0);
    QTest::mouseClick(&empty, Qt::LeftButton);
    EXPECT_EQ(empty.state(), CachedImage::State::failed); // no longer reacts
    empty.setUrl(kLate); // a new address restores the retries
    EXPECT_EQ(empty.retriesLeft(), 2);
    ASSERT_TRUE(waitUntil([&] { return empty.state() == CachedImage::State::shown; }));

    // While loading: a box with rounded corners in the outline-variant colour, pulsing.
    CachedImage slow(kSlow, CachedImage::Fit::cover);
    slow.resize(120, 90);
    slow.show();
    ASSERT_TRUE(waitUntil([&] { return slow.state() == CachedImage::State::loading && slow.isVisible(); }));
    spin(50);
    const QImage placeholder = slow.grab().toImage();
    // The left edge at half height lies on the box, the corner pixel outside its rounding, so the
    // two must differ.
    EXPECT_NE(placeholder.pixel(0, 0), placeholder.pixel(0, 45)) << "the corner is rounded";
    EXPECT_EQ(placeholder.pixel(0, 45), placeholder.pixel(60, 45)) << "one fill along the edge";

    // A download that ends after the address changed is dropped.
    CachedImage switched(kLate, CachedImage::Fit::cover);
    // The first download ends after 20 ms, well within the 100 ms spent here. Had its result been
    // taken, the state would be shown instead of loading.
    switched.setUrl(kSlow);
    spin(100);
    EXPECT_EQ(switched.state(), CachedImage::State::loading);

    // A side of -1 is one not given. A width alone makes a square, a height alone gives three
    // quarters of it as width (100 gives 75), and with neither the box is 80 x 80.
    EXPECT_EQ(CachedImage::placeholderSize(120, -1), QSize(120, 120));
    EXPECT_EQ(CachedImage::placeholderSize(-1, -1), QSize(80, 80));
    EXPECT_EQ(CachedImage::placeholderSize(-1, 100), QSize(75, 100));
}

// Which of the two faces' icons the error face shows: the one whose strokes cover the
// same pixels as the face's ink in the icon's place (colours left aside).
QString errorFaceIcon(CachedImage& face)
{
    const QImage shot = face.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // While retries are left the icon stands above a line of text, and the two are centred
    // together; the icon alone is centred by itself. The top of the icon is half of this height
    // above the middle.
    const int column = CachedImage::kErrorIconPx + (face.retriesLeft() > 0 ? CachedImage::kRetryGapPx + CachedImage::kRetryTextPx + 4 : 0);
    const QPoint middle = face.rect().center();
    const QPoint at(middle.x() - CachedImage::kErrorIconPx / 2, middle.y() - column / 2);
    // A pixel near the corner gives the plain fill. Whatever differs from it inside the icon's
    // square counts as ink.
    const QRgb fill = shot.pixel(1, 1);
    // Scores a candidate as shared pixels over pixels inked in either picture: 40 shared out of 50
    // give 0.8, a perfect match 1. Dividing by both together keeps an icon from scoring well just
    // by covering a lot.
    const auto overlap = [&](const QPixmap& icon) {
        QImage mask(CachedImage::kErrorIconPx, CachedImage::kErrorIconPx, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            // The inner block ends the painter before the mask's pixels are read.
            QPainter p(&mask);
            p.drawPixmap(mask.rect(), icon);
        }
        int both = 0, either = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const bool inked = shot.pixel(at.x() + x, at.y() + y) != fill;
                // Faint pixels at the edge of a stroke are left out, as they would blur the
                // comparison.
                const bool drawn = qAlpha(mask.pixel(x, y)) > 128;
                both += inked && drawn;
                either += inked || drawn;
            }
        return either ? double(both) / either : 0.0;
    };
    // Black will do for both candidates, because only the opacity of the mask is looked at.
    const double refresh = overlap(BrowseIcons::line(BrowseIcons::Line::refresh, CachedImage::kErrorIconPx, Qt::black));
    const double broken = overlap(BrowseIcons::brokenImage(CachedImage::kErrorIconPx, Qt::black));
    // Below 0.3 for both, neither icon is really there. That limit keeps an empty face from being
    // named after the slightly better of two poor matches.
    return std::max(refresh, broken) < 0.3 ? QStringLiteral("none") : refresh > broken ? QStringLiteral("refresh") : QStringLiteral("broken");
}

TEST_F(BrowseViews, TheErrorFaceOffersARefreshUntilTheRetriesAreSpent)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the face is made, so that it is built and drawn under the theme being tested.
        AppTheme::setCurrent(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        CachedImage face(kBroken, CachedImage::Fit::cover);
        face.resize(120, 90);
        face.show();
        ASSERT_TRUE(waitUntil([&] { return face.state() == CachedImage::State::failed; }));
        // Each round checks the face while a retry is still on offer, then spends one and waits
        // for the next failure.
        for (int retry = 0; retry < CachedImage::kRetries; ++retry) {
            EXPECT_TRUE(face.offersRetry());
            EXPECT_EQ(errorFaceIcon(face).toStdString(), "refresh") << "retry " << retry;
            EXPECT_EQ(testsupport::readingFaultsOf(&face).toStdString(), "") << "\"Tap to retry\" cannot be read";
            // The same corner pixel that the icon search takes as its ground must have the theme's
            // outline-variant colour.
            EXPECT_EQ(face.grab().toImage().pixelColor(1, 1).name().toStdString(), AppTheme::current().colors.outlineVariant.name().toStdString());
            QTest::mouseClick(&face, Qt::LeftButton, {}, face.rect().center());
            ASSERT_TRUE(waitUntil([&] { return face.state() == CachedImage::State::failed; }));
        }
        EXPECT_FALSE(face.offersRetry());
        EXPECT_EQ(errorFaceIcon(face).toStdString(), "broken");
        QTest::mouseClick(&face, Qt::LeftButton, {}, face.rect().center());
        EXPECT_EQ(face.state(), CachedImage::State::failed);
        // The counter runs on through both themes. One first try and two retries make 3 downloads
        // for the dark face and 6 once the light one is done; a further download would mean that
        // the last tap was obeyed.
        EXPECT_EQ(fetches, (dark ? 1 : 2) * (1 + CachedImage::kRetries)) << "a spent face ignores taps";
    }
    // The theme is shared by the whole program, so the light one is put back for the tests that
    // follow.
    AppTheme::setCurrent(AppTheme::buildLight());
}

// Fixed sizes make the overflow certain: 12 labels of 90 need at least 1080, far more than the 400
// the strips are given.
std::vector<QWidget*> stripChildren(int n)
{
    std::vector<QWidget*> children;
    for (int i = 0; i < n; ++i) {
        auto* w = new QLabel(QString::number(i));
        w->setFixedSize(90, 40);
        children.push_back(w);
    }
    return children;
}

// Where a child stands from the strip's left edge, as seen on screen.
int stripLeftOf(const HScrollStrip& strip, const QWidget* child)
{
    // Going through screen coordinates takes in the scrolling and any widgets between the child
    // and the strip.
    return child->mapToGlobal(QPoint(0, 0)).x() - strip.mapToGlobal(QPoint(0, 0)).x();
}

TEST_F(BrowseViews, StripArrowsStandInTheRowAndGlideAPartOfTheWidth)
{
    // An index of -1 selects nothing, so the strip starts at offset 0.
    HScrollStrip strip(stripChildren(12), -1, Qt::white, QColor(0, 0, 0, 120));
    strip.resize(400, 44);
    strip.show();
    QToolButton* forward = strip.forwardArrow();
    QToolButton* back = strip.backArrow();
    // The arrow shows and the list narrows only as events are handled, so both are waited for
    // before anything is measured.
    ASSERT_TRUE(waitUntil([&] { return forward->isVisible() && strip.visibleWidth() < strip.width(); }));
    EXPECT_FALSE(back->isVisible()) << "nothing to go back to at the start";
    EXPECT_EQ(forward->width(), HScrollStrip::kArrowWidth);
    EXPECT_EQ(forward->iconSize(), QSize(HScrollStrip::kChevron, HScrollStrip::kChevron));
    EXPECT_EQ(forward->geometry().right(), strip.width() - 1) << "at the row's end";
    EXPECT_EQ(strip.visibleWidth(), strip.width() - HScrollStrip::kArrowWidth) << "beside the list, not over it";
    EXPECT_EQ(forward->cursor().shape(), Qt::PointingHandCursor);

    // Each arrow glides by 0.6 of the list's visible width.
    int target = int(std::lround(0.6 * strip.visibleWidth()));
    QTest::mouseClick(forward, Qt::LeftButton, {}, forward->rect().center());
    EXPECT_LT(strip.offset(), target) << "a glide, not a jump";
    ASSERT_TRUE(waitUntil([&] { return strip.offset() == target; }));
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->geometry().left(), 0);
    EXPECT_EQ(strip.visibleWidth(), strip.width() - 2 * HScrollStrip::kArrowWidth);
    // The back arrow now takes room too, so the step has to be worked out again: 0.6 of 352 is
    // 211, which leads from 226 back to 15.
    target = std::max(0, target - int(std::lround(0.6 * strip.visibleWidth())));
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    ASSERT_TRUE(waitUntil([&] { return strip.offset() == target; }));

    // The wheel glides too, and stops at the end of the content.
    for (int i = 0; i < 3; ++i) {
        const QPoint at(strip.width() / 2, strip.height() / 2);
        // The wheel is turned over whatever lies under the pointer, as in real use, so the event
        // has to find its way from a label to the strip.
        QWidget* under = strip.childAt(at);
        ASSERT_TRUE(under);
        testsupport::turnWheel(under, under->mapFrom(&strip, QPointF(at)), -600);
        // Each turn adds 600 to the goal until the end of the content caps it. The largest offset
        // is read afresh on each check, since it can shift when an arrow goes and the list widens.
        const bool moved = waitUntil([&] { return strip.offset() == std::min(strip.maxOffset(), target + 600 * (i + 1)); }, 3000);
        ASSERT_TRUE(moved) << "offset " << strip.offset() << " max " << strip.maxOffset() << " wheel " << i;
    }
    EXPECT_EQ(strip.offset(), strip.maxOffset());
    ASSERT_TRUE(waitUntil([&] { return !forward->isVisible(); }));
}

TEST_F(BrowseViews, StripSelectionIsBroughtToTheLeftEdgeFirstAtOnceThenGliding)
{
    std::vector<QWidget*> children = stripChildren(12);
    // The selection is given at construction, so the strip has to bring label 6 to the edge
    // without being asked again. The list of children is kept to measure where they stand.
    HScrollStrip strip(children, 6, Qt::white, QColor(0, 0, 0, 120));
    strip.resize(400, 44);
    strip.show();
    ASSERT_TRUE(waitUntil([&] { return strip.offset() > 0 && strip.canScrollBack(); }));
    EXPECT_EQ(stripLeftOf(strip, children[6]), HScrollStrip::kArrowWidth) << "just right of the back arrow";

    strip.setSelectedIndex(2);
    // Read straight after the call, before any event is handled: a jump would already have put the
    // label at 24.
    EXPECT_NE(stripLeftOf(strip, children[2]), 24) << "a later selection glides";
    ASSERT_TRUE(waitUntil([&] { return stripLeftOf(strip, children[2]) == 24; }));
    const int kept = strip.offset();
    // Index 2 is already selected, while -1 and 12 lie just outside the valid 0 to 11.
    for (int same : {2, -1, 12})
        strip.setSelectedIndex(same);
    // Long enough for an unwanted glide to get going and show in the offset.
    spin(300);
    EXPECT_EQ(strip.offset(), kept) << "the same selection or one out of range moves nothing";
    // Too little content follows the last label for it to reach the left edge.
    strip.setSelectedIndex(11); // near the end: stops at the largest offset
    ASSERT_TRUE(waitUntil([&] { return strip.offset() == strip.maxOffset(); }));
    EXPECT_FALSE(strip.canScrollForward());
}

// The size is that of the card itself; the mould adds its frame around it.
QWidget* cardCell(TemplateCard::Options o, double w = 150, double h = 84)
{
    return new GlassMoldCard(w, h, new TemplateCard(std::move(o)));
}

QWidget* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size: 11px;"));
    return l;
}

// Builds one page with the browsing widgets side by side in their various states. The caller owns
// the page, and the widgets placed in its grid are deleted with it.
QWidget* gallery(const QString& picture)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    // Shared with add, which only ever moves it to the right, so it has to go back to 0 before
    // each new row.
    int col = 0;
    // Each row of the gallery takes two grid rows, the caption above its widget: row 2 fills grid
    // rows 4 and 5. The strip is placed in 6 and 7 by hand because it spans several columns, and
    // the skeletons follow as row 4.
    const auto add = [&](int row, QWidget* w, const QString& label) {
        grid->addWidget(caption(label), row * 2, col);
        grid->addWidget(w, row * 2 + 1, col, Qt::AlignTop | Qt::AlignLeft);
        ++col;
    };
    TemplateCard::Options base;
    base.imageUrl = kCached;
    base.onTap = [] {};
    TemplateCard::Options free = base;
    free.showFreeBadge = true;
    free.onFavouriteTap = [] {};
    add(0, cardCell(free), QStringLiteral("FREE + heart"));
    TemplateCard::Options fav = base;
    fav.onFavouriteTap = [] {};
    fav.isFavourite = true;
    add(0, cardCell(fav), QStringLiteral("favourite"));
    // Starts from fresh options instead of base, so it has no picture address.
    TemplateCard::Options noImage;
    noImage.onFavouriteTap = [] {};
    add(0, cardCell(noImage), QStringLiteral("no picture"));
    col = 0;
    for (const auto& [label, selected, locked, busy] :
         std::vector<std::tuple<QString, bool, bool, bool>>{{QStringLiteral("assign off"), false, false, false},
                                                            {QStringLiteral("assign selected"), true, false, false},
                                                            {QStringLiteral("assign locked"), true, true, false},
                                                            {QStringLiteral("assign busy"), false, false, true}}) {
        TemplateCard::Options a = base;
        a.onFavouriteTap = [] {}; // never drawn in assign mode
        a.assignSelected = selected;
        a.assignLocked = locked;
        a.assignBusy = busy;
        add(1, cardCell(a, 120, 120), label);
    }
    col = 0;
    add(2, new GlassCategoryChip(260, 64, kCached, QStringLiteral("Elections and politics coverage of the week")),
        QStringLiteral("chip"));
    add(2, new GlassCategoryChip(260, 64, std::nullopt, QStringLiteral("Sports")), QStringLiteral("chip, no picture"));
    auto* loading = new CachedImage(kSlow, CachedImage::Fit::cover);
    loading->setFixedSize(120, 90);
    add(2, loading, QStringLiteral("picture loading"));
    // This picture and the next share an address and fail alike. Their object names let the test
    // find them and use up the retries of just one, so the page shows both error faces.
    auto* retry = new CachedImage(kBroken, CachedImage::Fit::cover);
    retry->setFixedSize(120, 90);
    retry->setObjectName(QStringLiteral("retry"));
    add(2, retry, QStringLiteral("Tap to retry"));
    auto* broken = new CachedImage(kBroken, CachedImage::Fit::cover);
    broken->setFixedSize(120, 90);
    broken->setObjectName(QStringLiteral("broken"));
    add(2, broken, QStringLiteral("broken"));

    std::vector<QWidget*> stripChildren;
    for (int i = 0; i < 14; ++i) {
        TemplateCard::Options s = base;
        stripChildren.push_back(cardCell(s, 96, 54));
    }
    col = 0;
    // Fourteen framed cards are far wider than 560, and selecting index 5 scrolls away from the
    // start, so there is content to go to on both sides.
    auto* strip = new HScrollStrip(stripChildren, 5, Qt::white, QColor(0, 0, 0, 140));
    strip->setFixedWidth(560);
    grid->addWidget(caption(QStringLiteral("strip with arrows")), 6, 0);
    grid->addWidget(strip, 7, 0, 1, 4);

    // Static, so it is still there after this function returns, while the page with the row built
    // from it is on show. The second gallery loads it again.
    static SizeClassifier sizes(SizePolicy::grid());
    TemplateRecords records;
    int id = 0;
    // Four records with three different sizes: 1280 x 720 comes twice, then one upright and one
    // square.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {1280, 720}, {720, 1280}, {1080, 1080}})
        records.push_back(std::make_shared<const nlohmann::ordered_json>(
            nlohmann::ordered_json{{"id", ++id}, {"template_json", {{"width", w}, {"height", h}}}}));
    // Has to come before the row is built, which takes its sizes from here.
    sizes.load(records);
    grid->addWidget(caption(QStringLiteral("size row")), 6, 4);
    auto* row = SizeFilterRow::build(sizes, [](const QString&) {});
    row->setFixedWidth(360);
    grid->addWidget(row, 7, 4, 1, 3);

    col = 0;
    auto* home = SkeletonShapes::homeTab(700);
    home->setFixedSize(420, 560);
    add(4, home, QStringLiteral("home skeleton"));
    auto* list = SkeletonShapes::templateList();
    list->setFixedSize(420, 560);
    add(4, list, QStringLiteral("template list skeleton"));
    auto* favs = SkeletonShapes::favouritesGrid();
    favs->setFixedSize(360, 560);
    add(4, favs, QStringLiteral("favourites skeleton"));
    (void)picture;
    return page;
}

TEST_F(BrowseViews, GalleryInBothThemes)
{
    for (const bool dark : {true, false}) {
        // Set before the gallery is built, so that widgets reading the current theme in their
        // constructors get the right one.
        AppTheme::setCurrent(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        // Deleted at the end of each pass, so no widget made for the dark theme is left when the
        // light page is built.
        std::unique_ptr<QWidget> page(gallery(picture));
        // Set on the page itself, from where its children inherit both the palette and the style
        // sheet.
        page->setPalette(AppTheme::current().palette);
        page->setStyleSheet(AppTheme::current().styleSheet);
        page->resize(1500, 1120);
        page->show();
        auto* retry = page->findChild<CachedImage*>(QStringLiteral("retry"));
        auto* broken = page->findChild<CachedImage*>(QStringLiteral("broken"));
        ASSERT_TRUE(waitUntil([&] { return broken->state() == CachedImage::State::failed; }));
        // Two taps use up the retries of this picture only. The other one keeps both, which the
        // checks below confirm before the shot is taken.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(broken, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return broken->state() == CachedImage::State::failed; }));
        }
        EXPECT_EQ(retry->retriesLeft(), 2);
        EXPECT_EQ(broken->retriesLeft(), 0);
        // Gives the layout, the strip's move to its selected card and the remaining downloads time
        // to settle before the shot.
        spin(300);
        EXPECT_TRUE(saveShot(page.get(), dark ? QStringLiteral("gallery_dark") : QStringLiteral("gallery_light")));
    }
    AppTheme::setCurrent(AppTheme::buildLight());
}

} // namespace
