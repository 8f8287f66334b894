// Pictures of the text views on real fonts (in <build>/screenshots): the panel with
// Latin, Arabic and Devanagari lines in regular and dense layouts, the tool bar with its
// inline panels and size menu, the font picker on every tab with catalogue previews
// served by the fake backend, its language dialog and loading card, the text settings
// sheet and the script sheet. Each view also checks what a picture alone cannot: the
// faces really found, shaping without dotted circles, right-to-left rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMovie>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollArea>
#include <QStyle>
#include <QScrollBar>
#include <QTabBar>
#include <QTextLayout>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/template_input.h"
#include "app/services/font_service.h"
#include "app/services/recent_fonts_service.h"
#include "app/widgets/font_catalogue_delegate.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/font_catalogue_model.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/script_sheet.h"
#include "app/widgets/subset_picker_dialog.h"
#include "app/widgets/text_animation_sheet.h"
#include "app/widgets/text_edit_panel.h"
#include "app/widgets/text_style_tool_bar.h"

#include "font_catalogue_fixture.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;
using testsupport::saveShot;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Read from disk twice: SetUp() registers it under a fixed family name, and the font picker test
// adds the same file as a custom font. The test bodies do not run on a machine that lacks it.
const char* const kShotArabicFont = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
// One sentence per script, each stressing something different: plain left-to-right text,
// right-to-left text with a left-to-right number inside it, and Devanagari with conjuncts and
// vowel signs that need real shaping.
const QString kShotLatin = QStringLiteral("Flood waters recede in the valley");
const QString kShotArabic = QStringLiteral("السيول تنحسر في 12 قرية");
const QString kShotHindi = QStringLiteral("बाढ़ का पानी घाटी में उतरा, क्षेत्र सुरक्षित");

// Whether the text, laid out in `font`, uses the font's dotted circle (a mark that found
// no base to sit on).
bool shapesWithDottedCircle(const QString& text, const QFont& font)
{
    // Glyph runs exist only after a layout pass. The single line is given no width, so endLayout()
    // fits the whole text onto it and no part of the text goes unchecked.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Asked of each run's own font, because font fallback can split one text over several
        // fonts and a glyph index means something only within its font. Index 0 is the missing
        // glyph: a font without U+25CC returns it, and without the test for 0 any other missing
        // character would count as a dotted circle.
        const QList<quint32> circle = run.rawFont().glyphIndexesForString(QString(QChar(0x25CC)));
        if (!circle.isEmpty() && circle.first() != 0 && run.glyphIndexes().contains(circle.first()))
            return true;
    }
    return false;
}

TextDataItem shotLine(const QString& text, const QString& family)
{
    TextDataItem item;
    item.text = text;
    item.fontFamily = family;
    return item;
}

// Adds real fonts for three scripts to the catalogue fixture, whose fake backend the picker test
// uses to serve its files.
class TextPanelShots : public FontCatalogueFixture {
protected:
    void SetUp() override
    {
        FontCatalogueFixture::SetUp();
        run(FontService::init()); // the shipped families
        // A fatal failure here makes gtest skip the test body, so no picture is taken with a
        // substitute for the Arabic face.
        ASSERT_TRUE(FontService::registerFontFile(QStringLiteral("Noto Naskh Arabic"), QString::fromLatin1(kShotArabicFont)));
    }

    // A box with one line per script, each naming its own family, in the order Latin, Arabic,
    // Devanagari that the tests index as 0, 1, 2. It is returned by value because a panel edits
    // its box in place, so every panel starts from a fresh one.
    TemplateInput shotBox() const
    {
        TemplateInput box;
        box.type = InputType::textInput;
        // Without this flag the panel would load the saved default font and write its family over
        // all three lines.
        box.fontUserSet = true;
        box.fontFamily = QStringLiteral("Noto Naskh Arabic");
        box.textItems = {shotLine(kShotLatin, QStringLiteral("Poppins")),
                         shotLine(kShotArabic, QStringLiteral("Noto Naskh Arabic")),
                         shotLine(kShotHindi, QStringLiteral("Hind"))};
        return box;
    }
};

} // namespace

TEST_F(TextPanelShots, PanelOnLatinArabicAndDevanagari)
{
    // Declared before the panel so that it outlives it: a closing panel still commits its draft
    // into the box.
    TemplateInput box = shotBox();
    TextEditPanel panel(box, [] {}, TextEditPanelOptions{[] {}});
    panel.resize(480, 720);
    panel.show();
    panel.field()->setPlainText(kShotArabic);
    spin(100);
    // The field and the Arabic row run right to left, right aligned.
    EXPECT_EQ(panel.field()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(panel.field()->document()->defaultTextOption().alignment(), Qt::AlignRight);
    const QString families[] = {QStringLiteral("Poppins"), QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Hind")};
    for (int i = 0; i < 3; ++i) {
        auto* label = panel.lineRow(i)->findChild<QLabel*>(QStringLiteral("lineText"));
        ASSERT_TRUE(label);
        // A QFont only states what was asked for, while QFontInfo reports what was found. If Hind
        // were missing, the label's font would still say Hind, but exactMatch() would be false.
        const QFontInfo info(label->font());
        EXPECT_TRUE(info.exactMatch()) << families[i].toStdString() << " drawn in " << info.family().toStdString();
        EXPECT_FALSE(shapesWithDottedCircle(box.textItems[size_t(i)].text, label->font())) << i;
        EXPECT_EQ(label->layoutDirection(), i == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        // Label alignment is logical, so it is resolved against the direction first: a label set
        // to AlignLeft in a right-to-left row resolves to AlignRight. The mask then drops the
        // vertical bits, which would otherwise spoil the comparison.
        const Qt::Alignment side = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        EXPECT_EQ(side & (Qt::AlignLeft | Qt::AlignRight), i == 1 ? Qt::AlignRight : Qt::AlignLeft);
    }
    EXPECT_TRUE(saveShot(&panel, QStringLiteral("text_panel_regular")));
    panel.editItem(2);
    panel.toolBar()->tapStroke();
    spin(50);
    EXPECT_TRUE(saveShot(&panel, QStringLiteral("text_panel_editing_stroke")));
    panel.toolBar()->tapShadow();
    spin(50);
    EXPECT_TRUE(saveShot(&panel, QStringLiteral("text_panel_shadow")));
    // The menu is a window of its own, so it is saved by itself and not as part of the panel's
    // picture.
    QMenu* menu = panel.toolBar()->openSizeMenu();
    spin(100);
    EXPECT_TRUE(saveShot(menu, QStringLiteral("text_panel_size_menu")));
    menu->close();

    // Dense: a window under 520 px high.
    TemplateInput denseBox = shotBox();
    // Works on a second box because the first panel is still alive and holds a reference to its
    // own.
    TextEditPanel dense(denseBox, [] {}, TextEditPanelOptions{});
    dense.resize(760, 460);
    dense.show();
    spin(100);
    EXPECT_TRUE(dense.dense());
    EXPECT_TRUE(dense.toolBar()->denseStrip()->isVisible());
    EXPECT_TRUE(saveShot(&dense, QStringLiteral("text_panel_dense")));
}

// The style bar with a tool on and both inline panels open, in the light appearance and
// after Settings -> Appearance -> Dark: every caption, value and tool reads.
TEST_F(TextPanelShots, StyleBarReadsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        // Declared ahead of the panel, so the panel is built and destroyed while the dark
        // appearance object exists. The light pass leaves it empty.
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        TemplateInput box = shotBox();
        box.fontWeight = 700; // the weight tool shows itself on
        TextEditPanel panel(box, [] {}, TextEditPanelOptions{[] {}});
        panel.resize(480, 720);
        panel.show();
        panel.editItem(0);
        panel.toolBar()->tapStroke();
        panel.toolBar()->tapShadow();
        spin(100);
        testsupport::expectReadable(&panel, dark ? QStringLiteral("look_text_style_bar_dark") : QStringLiteral("look_text_style_bar_light"));
    }
}

TEST_F(TextPanelShots, FontPickerOnEveryTab)
{
    // A small catalogue: Latin families previewed from menu faces, Devanagari ones from
    // their regular faces.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    const std::string lato = fontFileBytes("/usr/share/fonts/truetype/lato/Lato-Regular.ttf");
    const std::string latoBold = fontFileBytes("/usr/share/fonts/truetype/lato/Lato-Black.ttf");
    const std::string deva = fontFileBytes("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf");
    const std::string slow = fontFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    backend.on("GET", "/lato.ttf", FakeResponse::bytes(lato, "font/ttf"));
    backend.on("GET", "/latoblack.ttf", FakeResponse::bytes(latoBold, "font/ttf"));
    backend.on("GET", "/deva.ttf", FakeResponse::bytes(deva, "font/ttf"));
    // Sent in 32 KB chunks with 200 ms pauses, so a 320 KB file, for example, takes ten chunks and
    // about two seconds. That keeps the loading card up long enough to be checked and saved.
    FakeResponse slowly = FakeResponse::bytes(slow, "font/ttf");
    slowly.chunkBytes = 32768;
    slowly.chunkPauseMs = 200;
    backend.on("GET", "/slow.ttf", slowly);
    const std::string base = backend.baseUrl();
    // Gives 24 families, half Latin and half Devanagari. Odd numbers use the heavier face, so
    // neighbouring Latin previews look different. Only number 0 lists four variants, which the tap
    // on row 0 later expands.
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        const std::string file = i % 2 ? "/latoblack.ttf" : "/lato.ttf";
        items.push_back({{"family", "Newsroom Sans " + n},
                         {"variants", i == 0 ? nlohmann::ordered_json{"regular", "italic", "700", "700italic"}
                                             : nlohmann::ordered_json{"regular"}},
                         {"subsets", {"latin", "latin-ext"}},
                         {"files", {{"regular", base + file}, {"italic", base + file}, {"700", base + file}, {"700italic", base + file}}},
                         {"menu", base + file}});
        items.push_back({{"family", "Samachar " + n}, {"variants", {"regular"}}, {"subsets", {"devanagari"}},
                         {"files", {{"regular", base + "/deva.ttf"}}}, {"menu", base + "/deva.ttf"}});
    }
    // The only Greek family, so choosing that subset puts it in row 0, where the last tap expects
    // it.
    items.push_back({{"family", "Slow Serif"}, {"variants", {"regular"}}, {"subsets", {"greek"}},
                     {"files", {{"regular", base + "/slow.ttf"}}}, {"menu", base + "/slow.ttf"}});
    writeCatalogue(items);
    RecentFontEntry recent;
    recent.family = QStringLiteral("Mukta");
    recent.fontWeight = 600;
    run(RecentFontsService::addRecent(recent));
    ASSERT_TRUE(run(FontService::addCustomFont(QString::fromLatin1(kShotArabicFont))));

    FontPickerSheet sheet(QStringLiteral("Newsroom Sans 2"), std::nullopt);
    sheet.show();
    // The recent fonts arrive asynchronously; a picture taken straight after show() could miss
    // them.
    ASSERT_TRUE(waitUntil([&] { return sheet.recentTexts().contains(QStringLiteral("Mukta")); }, 5000));
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_recent")));
    sheet.tabBar()->setCurrentIndex(FontPickerSheet::BestTab);
    sheet.toggleBestSection(2);
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_best")));
    sheet.tabBar()->setCurrentIndex(FontPickerSheet::CatalogueTab);
    // A face fetched from a menu file is registered with the suffix "_preview", which keeps it
    // apart from the full family of the same name.
    ASSERT_TRUE(waitUntil([] { return FontService::isFontRegistered(QStringLiteral("Newsroom Sans 5_preview")); }, 10000));
    sheet.tapCatalogueRow(0); // expands its four variants
    spin(200);
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_catalogue_latin")));
    sheet.chooseSubset(QStringLiteral("devanagari"));
    // No suffix here: Devanagari families are previewed from their regular face, which is
    // registered under the plain family name.
    ASSERT_TRUE(waitUntil([] { return FontService::isFontRegistered(QStringLiteral("Samachar 4")); }, 10000));
    spin(200);
    const QFont face = *FontCatalogueDelegate::faceFont(QStringLiteral("Samachar 0"), 14);
    // Checked before the shaping, since a substitute font could shape the text well and hide a
    // preview face that was never found.
    EXPECT_TRUE(QFontInfo(face).exactMatch());
    EXPECT_FALSE(shapesWithDottedCircle(QStringLiteral("यह एक डेमो टेक्स्ट है जो फॉन्ट दिखाता है"), face));
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_catalogue_devanagari")));
    sheet.tabBar()->setCurrentIndex(FontPickerSheet::CustomTab);
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_custom")));

    // Declared after the sheet it is opened on, so it is destroyed first.
    SubsetPickerDialog languages(&sheet);
    languages.show();
    EXPECT_TRUE(saveShot(&languages, QStringLiteral("font_picker_language_dialog")));
    languages.close();

    // The loading card while a slow family downloads.
    sheet.tabBar()->setCurrentIndex(FontPickerSheet::CatalogueTab);
    sheet.chooseSubset(QStringLiteral("greek"));
    spin(100);
    // This family has a single variant, so the tap does not expand the row as it did for Newsroom
    // Sans 0 but starts the download and picks the font.
    sheet.tapCatalogueRow(0);
    EXPECT_EQ(sheet.progressText(), QStringLiteral("Loading font..."));
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("font_picker_loading")));
    // The sheet closes itself once the font has loaded. Asserted rather than expected, because the
    // next line dereferences the result, which a sheet still loading may not have.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isVisible(); }, 20000));
    EXPECT_EQ(sheet.result()->family, QStringLiteral("Slow Serif"));
}

TEST_F(TextPanelShots, TextSettingsAndScriptSheets)
{
    TemplateInput box = shotBox();
    box.animation = QStringLiteral("zoomin");
    TextAnimationSheet sheet(box, box.animation, {}, {});
    sheet.resize(820, 760);
    sheet.show();
    spin(200);
    EXPECT_EQ(sheet.columns(), 5);
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("text_settings_frame1")));
    // The pause lets the running previews move on, so the two pictures show different moments of
    // the animations.
    spin(350);
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("text_settings_frame2")));
    // Previews scrolled out of view are paused.
    sheet.resize(820, 360);
    spin(100);
    // At the lower height the grid no longer fits, so going to the end takes preview 1 out of view
    // and brings preview 25 in.
    sheet.scrollArea()->verticalScrollBar()->setValue(sheet.scrollArea()->verticalScrollBar()->maximum());
    spin(100);
    EXPECT_EQ(sheet.movie(1)->state(), QMovie::Paused);
    EXPECT_EQ(sheet.movie(25)->state(), QMovie::Running);

    ScriptSheet script(QStringLiteral("Good evening. Our top story tonight: the valley reopens."), true);
    script.show();
    // A field shows its focus only in an active window, so the window is activated before the
    // field is focused and the picture taken.
    script.activateWindow();
    script.field()->setFocus();
    EXPECT_TRUE(saveShot(&script, QStringLiteral("script_sheet")));
}
