// The side panel's controls and their rules: colour texts, the double commit of the
// property inputs, the box properties' accept/refuse rules, the settings panel's canvas
// size and category pickers, and the small text helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/element_properties.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/screens/template_editor_screen/prop_controls.h"
#include "app/screens/template_editor_screen/prop_field.h"
#include "app/screens/template_editor_screen/template_gfx_still.h"
#include "app/screens/template_editor_screen/template_settings_panel.h"
#include "app/config/app_theme.h"
#include "app/widgets/input_preview_picker_sheet.h"
#include "support/real_input.h"
#include "template_editor_test_support.h"

using namespace tpltest;

namespace {

// Finds the first property field in the side panel whose label matches exactly, or returns null
// when the panel in its present state has none. The panel is searched on every call, so a caller
// that asks again after a rebuild gets the field now on show and not a stale pointer.
PropField* field(TemplateEditorScreen* e, const QString& label)
{
    for (PropField* f : e->panelContent()->findChildren<PropField*>())
        if (f->label() == label)
            return f;
    return nullptr;
}

// Types `text` into the field and presses Enter.
void enter(PropField* f, const QString& text)
{
    // Focus comes first because a property field treats its text differently while it holds the
    // focus, and a key press belongs to the focused input. setText replaces the whole old value in
    // one go, so nothing is left over from the number shown before.
    f->input()->setFocus();
    f->input()->setText(text);
    QTest::keyClick(f->input(), Qt::Key_Return);
}

// Qt gives widgets the keyboard focus only inside the active window, so the tests that type into
// fields call this first. Activation may arrive late from the window system, hence the wait of up
// to five seconds.
void activate(QWidget& window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    waitUntil([&] { return window.isActiveWindow(); }, 5000);
}

} // namespace

TEST(TemplateControls, ParseRgbaTable)
{
    // One input and the colour it must give; an empty optional means the text has to be refused.
    struct Row {
        const char* text;
        std::optional<QColor> colour;
    };
    // Alpha is a fraction of 255, so 0.5 gives 127.5 and is rounded to 128. A channel above 255
    // wraps instead of being capped: 300 - 256 = 44. The lower-case prefix may stand anywhere in
    // the text, but upper case is not recognised. In the hash form the first six digits are red,
    // green and blue; the trailing 80 is ignored and the colour comes out opaque. Three digits,
    // letters that are not hex, an empty text and a number too long to convert are refused.
    const Row rows[] = {
        {"rgba(0,0,0,0.5)", QColor(0, 0, 0, 128)},
        {"rgba(255, 255, 255, 0)", QColor(255, 255, 255, 0)},
        {"rgb(10, 20, 30)", QColor(10, 20, 30, 255)},
        {"colour is rgba(1,2,3,1) here", QColor(1, 2, 3, 255)},
        {"rgba(300,0,0,1)", QColor(44, 0, 0, 255)},
        {"RGBA(300,0,0,1)", std::nullopt},
        {"#FF000080", QColor(255, 0, 0, 255)},
        {"#FFF", std::nullopt},
        {"#GG0000", std::nullopt},
        {"", std::nullopt},
        {"rgba(99999999999999999999999,0,0)", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::optional<QColor> got = PropControls::parseRgba(QString::fromLatin1(r.text));
        // This has to be an ASSERT: it leaves the test on a mismatch, so the expected colour read
        // below is known to exist whenever a colour was parsed.
        ASSERT_EQ(got.has_value(), r.colour.has_value());
        if (got) {
            // Comparing the packed 8-bit values covers alpha too, and leaves out the finer
            // precision in which QColor stores its channels.
            EXPECT_EQ(got->rgba(), r.colour->rgba());
        }
    }
    // The writer uses no spaces and gives alpha as a fraction with two decimals: 255 becomes 1.00,
    // and 128 / 255 = 0.502 becomes 0.50.
    EXPECT_EQ(PropControls::colourText(QColor(255, 255, 255)), "rgba(255,255,255,1.00)");
    EXPECT_EQ(PropControls::colourText(QColor(0, 0, 0, 128)), "rgba(0,0,0,0.50)");
    // What the writer writes reads back.
    EXPECT_EQ(PropControls::parseRgba(PropControls::colourText(QColor(12, 34, 56, 77)))->rgb(), QColor(12, 34, 56).rgb());
}

TEST(TemplateControls, PropFieldCommitsTwiceOnEnterAndKeepsTypedTextWhileFocused)
{
    QWidget window;
    QStringList commits;
    // The window is the parent and owns the field. The callback appends every committed text, so
    // the list shows both how often and in which order commits happen.
    auto* f = new PropField(QStringLiteral("X"), QStringLiteral("1.0"), [&](const QString& t) { commits << t; }, false,
                            12, &window);
    // A second input gives the focus somewhere to go; without it the field could not lose focus to
    // a neighbour.
    auto* other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    activate(window);

    // One Enter delivers the same text twice, so whatever an owner does on a commit has to bear
    // being repeated.
    enter(f, QStringLiteral("12"));
    EXPECT_EQ(commits, (QStringList{"12", "12"}));
    // Clicking elsewhere afterwards commits nothing more.
    other->setFocus();
    // The text has not changed since Enter, so losing the focus adds no third commit. Further down
    // the text is changed without Enter, and there the focus loss does commit.
    EXPECT_EQ(commits.size(), 2);

    // While focused, the owner's new value leaves the typed text alone; without focus it is taken.
    f->input()->setFocus();
    f->input()->setText(QStringLiteral("typing"));
    f->setValue(QStringLiteral("5.0"));
    EXPECT_EQ(f->input()->text(), "typing");
    other->setFocus(); // focus loss commits
    EXPECT_EQ(commits.last(), "typing");
    f->setValue(QStringLiteral("7.0"));
    EXPECT_EQ(f->input()->text(), "7.0");
}

TEST(TemplateControls, BoxPropertiesAcceptAndRefuse)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    activate(h.window);
    // The editor takes ownership of the page, so a plain pointer is kept to read its counters. It
    // is good only while the editor holds on to this page.
    auto page = std::make_unique<CountingPage>();
    CountingPage* sent = page.get();
    e->setPageCanvas(std::move(page));
    e->addElement(EditorElementType::text);
    EditorElement& b = *e->state().find(QStringLiteral("el_1"));

    // The value is read through a function so that each row sees the box after its own commit, not
    // as it was when the table was built.
    struct Row {
        const char* label;
        const char* text;
        std::function<double()> value;
        double expected;
    };
    // The rows run in order on one box, so a refused entry must leave the value the row before it
    // left. Width takes 30 but not 29.9, which keeps the default 300; height takes 20 but not 19,
    // which keeps 50. X refuses letters and keeps 490, yet takes a negative number. The times take
    // whole numbers only: 2.5 is refused and the -5 just entered stays, while 0 is a valid stay.
    const Row rows[] = {
        {"W", "29.9", [&] { return b.w; }, 300},
        {"W", "30", [&] { return b.w; }, 30},
        {"H", "19", [&] { return b.h; }, 50},
        {"H", "20", [&] { return b.h; }, 20},
        {"X", "abc", [&] { return b.x; }, 490},
        {"X", "-40", [&] { return b.x; }, -40},
        {"In (ms)", "-5", [&] { return double(b.inTimeMs); }, -5},
        {"In (ms)", "2.5", [&] { return double(b.inTimeMs); }, -5},
        {"Stay (ms)", "0", [&] { return double(b.stayTimeMs); }, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.label) + " " + r.text);
        PropField* f = field(e, QString::fromLatin1(r.label));
        ASSERT_TRUE(f);
        enter(f, QString::fromLatin1(r.text));
        EXPECT_EQ(r.value(), r.expected);
    }
    // Geometry changes reach the page; timings do not.
    EXPECT_GT(sent->texts, 0);

    // Name raises the panel revision: the inputs come back fresh.
    const int rev = e->state().panelRev;
    enter(field(e, QStringLiteral("Name")), QStringLiteral("Headline"));
    EXPECT_EQ(b.displayName, "Headline");
    EXPECT_GT(e->state().panelRev, rev);
    // Queued work runs before the panel is searched again.
    QCoreApplication::processEvents();

    // Bold: 700 -> 400, 600 -> 800.
    for (const auto& [before, after] : {std::pair{700, 400}, std::pair{600, 800}}) {
        // Writing to the box directly goes past the panel, which would go on showing the old
        // weight. The raised revision gives the panel a new key, and changed() then builds its
        // controls from the box.
        b.fontWeight = before;
        ++e->state().panelRev;
        e->changed();
        auto* bold = e->panelContent()->findChild<PropControls::StyleButton*>(QStringLiteral("style_bold"));
        ASSERT_TRUE(bold);
        // The button counts as active from 700 upwards, so 600 shows as off and the click makes it
        // bolder, to 800, rather than lighter.
        EXPECT_EQ(bold->isActive(), before >= 700);
        QTest::mouseClick(bold, Qt::LeftButton);
        EXPECT_EQ(b.fontWeight, after);
        // The same button is read after the click, so the click has to update it in place; a
        // rebuilt panel would leave this pointer behind.
        EXPECT_EQ(bold->isActive(), after >= 700);
    }

    // A stored size of 300 shows the slider at 200 and the number 300 until it moves.
    b.fontSize = 300;
    ++e->state().panelRev;
    e->changed();
    QWidget* size = e->panelContent()->findChild<QWidget*>(QStringLiteral("slider_Size"));
    ASSERT_TRUE(size);
    auto* slider = size->findChild<QSlider*>(QStringLiteral("slider"));
    // The slider is pinned to its end while the label shows the true number. Building the controls
    // must not write the pinned value back, which is why the stored size is checked again before
    // the slider moves.
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(size->findChild<QLabel*>(QStringLiteral("sliderValue"))->text(), "300");
    EXPECT_EQ(b.fontSize, 300);
    // Slider positions are hundredths of the value, and the font size is kept as a whole number:
    // 840 stands for 8.4 and is stored as 8.
    slider->setValue(840); // 8.4
    EXPECT_EQ(b.fontSize, 8);

    // The stroke switch shows its own controls.
    QWidget* stroke = e->panelContent()->findChild<QWidget*>(QStringLiteral("effect_Stroke"));
    EXPECT_TRUE(stroke->isHidden());
    // The checks around this click use isHidden, which reads the widget's own hide flag, so they
    // do not depend on whether the parents are on screen.
    QTest::mouseClick(e->panelContent()->findChild<QWidget*>(QStringLiteral("toggle_Stroke")), Qt::LeftButton);
    EXPECT_TRUE(b.strokeEnabled);
    EXPECT_FALSE(stroke->isHidden());
    auto* width = stroke->findChild<QWidget*>(QStringLiteral("slider_Width"))->findChild<QSlider*>();
    // The stroke width keeps one decimal. 2.25 lies exactly halfway, so rounding half to even
    // would give 2.2 instead of 2.3.
    width->setValue(225); // 2.25 rounds away from zero
    EXPECT_DOUBLE_EQ(b.strokeWidth, 2.3);
}

// A font the page refuses is reported on one debug line, family and weight run together.
TEST(TemplateControls, AFontThePageRefusesIsLoggedOnOneLine)
{
    // Reports itself ready, so that readiness is no reason to skip the load, and then fails it
    // with a known message that must turn up at the end of the log line.
    struct RefusingPage : PageCanvasLink {
        bool isReady() const override { return true; }
        void loadFont(const QString&, const QByteArray&, int, bool) override { throw std::runtime_error("refused"); }
    };
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    e->setPageCanvas(std::make_unique<RefusingPage>());

    // The message handler is a plain function pointer, so its lambda cannot capture anything; a
    // static list is the way to reach the lines from it. Being static, the list outlives the test
    // and is cleared for a repeated run.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg)
                lines << text;
        });
    // The call has to catch the page's exception itself: one that escaped would end the test here.
    ElementProperties::ensureFontInWebView(*e, QStringLiteral("Poppins"), false, 400);
    // The former handler goes back before the check, so that later tests log as they did before.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(lines.contains(QStringLiteral("_ensureFontInWebView error [Poppins w400]: refused"))) << lines.join('\n').toStdString();
}

TEST(TemplateControls, SettingsCanvasSizeAndCategories)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    auto page = std::make_unique<CountingPage>();
    e->setPageCanvas(std::move(page));
    // The smallest side is 100, and 4097 is already too large. "inf" needs a refusal of its own
    // because Qt's number conversion accepts it as a number. A refused text leaves the side as the
    // last accepted one set it: after "100", the entries "4097", "abc" and "inf" all leave 100.
    for (const auto& [text, taken] : {std::pair{"99", false}, std::pair{"100", true}, std::pair{"4097", false},
                                      std::pair{"abc", false}, std::pair{"inf", false}, std::pair{"1280.5", true}}) {
        SCOPED_TRACE(text);
        const double before = e->state().canvasW;
        EXPECT_EQ(TemplateSettingsPanel::setCanvasSide(*e, true, QString::fromLatin1(text)), taken);
        EXPECT_EQ(e->state().canvasW, taken ? QString::fromLatin1(text).toDouble() : before);
    }
    // The state keeps the width of 1280.5 while the label shows it without the fraction. The
    // height was never set here and stays 720.
    EXPECT_EQ(e->sizeLabel()->text(), "1280 x 720");

    // A category change always clears the subcategory, also back to the same category.
    e->state().categories = std::make_shared<const Json>(Json::parse(R"([{"id":1,"name":"News"},{"id":2,"name":"Sport"}])"));
    // Each subcategory names its parent in category_id, and the second picker offers only those of
    // the chosen category.
    e->state().subcategories = std::make_shared<const Json>(
        Json::parse(R"([{"id":11,"name":"Local","category_id":1},{"id":21,"name":"Cricket","category_id":2}])"));
    e->state().categoryId = 1;
    e->state().subcategoryId = 11;
    ++e->state().panelRev;
    e->changed();
    auto* category = e->panelContent()->findChild<QComboBox*>(QStringLiteral("categoryDropDown"));
    auto* sub = e->panelContent()->findChild<QComboBox*>(QStringLiteral("subcategoryDropDown"));
    ASSERT_TRUE(category && sub);
    EXPECT_EQ(category->currentText(), "News");
    EXPECT_EQ(sub->count(), 2); // None and Local
    EXPECT_EQ(sub->currentText(), "Local");
    // The signal is emitted by hand because activated stands for a choice by the user and is not
    // sent when code sets the index. Index 0 is None, so 1 is News, the category already chosen.
    emit category->activated(1);
    EXPECT_EQ(e->state().categoryId, 1);
    EXPECT_FALSE(e->state().subcategoryId);
    // A stored category missing from the list shows None and keeps its value.
    e->state().categoryId = 99;
    ++e->state().panelRev;
    e->changed();
    // Both pickers are looked up again, as the raised revision replaced the panel that held the
    // earlier ones.
    EXPECT_EQ(e->panelContent()->findChild<QComboBox*>(QStringLiteral("categoryDropDown"))->currentText(), "None");
    // No subcategory belongs to 99, so only None is left.
    EXPECT_EQ(e->panelContent()->findChild<QComboBox*>(QStringLiteral("subcategoryDropDown"))->count(), 1);
}

TEST(TemplateControls, NamesAndSizesTable)
{
    // Only the last ending is cut. A name that is nothing but an ending stays whole, since cutting
    // it would leave an empty name.
    for (const auto& [name, shown] : {std::pair{"my.photo.png", "my.photo"}, std::pair{".png", ".png"},
                                      std::pair{"plain", "plain"}})
        EXPECT_EQ(TemplateSettingsPanel::withoutExtension(QString::fromLatin1(name)), shown);
    EXPECT_EQ(TemplateGfxStill::webpName(QStringLiteral("logo.final.png")), "logo.final.webp");
    // A unit is 1024 of the one below, and bytes are shown without decimals. The unit is picked
    // before rounding: 1048575 is one byte short of a megabyte, so it stays in KB, where 1023.999
    // rounds to 1024.0.
    for (const auto& [n, text] : {std::pair{0LL, "0 B"}, std::pair{1023LL, "1023 B"}, std::pair{1024LL, "1.0 KB"},
                                  std::pair{1536LL, "1.5 KB"}, std::pair{1048575LL, "1024.0 KB"},
                                  std::pair{1048576LL, "1.0 MB"}, std::pair{5767168LL, "5.5 MB"}})
        EXPECT_EQ(InputPreviewPickerSheet::formatSize(n), text);
}

TEST(TemplateEditorShots, TextPropertiesAndTheThreeSettingsModes)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({}, {1400, 1400});
    e->addElement(EditorElementType::text);
    EditorElement& b = *e->state().find(QStringLiteral("el_1"));
    // Both effects are switched on before the rebuild, so the picture includes the controls that
    // are hidden while an effect is off.
    b.strokeEnabled = true;
    b.shadowEnabled = true;
    ++e->state().panelRev;
    e->changed();
    // The content widget is sized to its own needs and pictured without the scroll area around it,
    // so the shot is not cut at the visible part.
    e->panel()->widget()->adjustSize();
    EXPECT_TRUE(saveShot(e->panel()->widget(), QStringLiteral("properties_text")));

    // The colour field opens the picker at the box's colour; Select writes the colour text.
    QTest::mouseClick(e->panelContent()->findChild<QWidget*>(QStringLiteral("colour_Text Color")), Qt::LeftButton);
    ColorPickerDialog* picker = nullptr;
    // The dialog is a window of its own and not a child of the panel, so it is looked for among
    // the application's top-level widgets until a visible one turns up.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ColorPickerDialog*>(w); d && d->isVisible())
                picker = d;
        return picker != nullptr;
    }, 5000));
    EXPECT_EQ(picker->colour().rgba(), QColor(255, 255, 255).rgba());
    EXPECT_TRUE(saveShot(picker, QStringLiteral("colour_picker")));
    picker->setColour(QColor(255, 0, 0, 128));
    picker->accept();
    // Alpha 128 is written as 0.50. The test waits for the text because it need not be there the
    // moment accept() returns.
    EXPECT_TRUE(waitUntil([&] { return b.textColor == QLatin1String("rgba(255,0,0,0.50)"); }, 5000));
    e->addElement(EditorElementType::sticker);
    EXPECT_TRUE(saveShot(e->panel()->widget(), QStringLiteral("properties_sticker")));
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("settings_server_template")));
    TemplateEditorScreen* personal = h.open(EditorHarness::existing(Json{{"id", 3}, {"name", "Mine"}}, 42), {1400, 900});
    EXPECT_TRUE(saveShot(personal->panel(), QStringLiteral("settings_personal")));
    TemplateEditorScreen* agency = h.open(EditorHarness::existing(Json{{"id", 4}, {"name", "Frame"}}, std::nullopt, true), {1400, 900});
    EXPECT_TRUE(saveShot(agency->panel(), QStringLiteral("settings_agency_frame")));
}

// The text type row marks the chosen kind: only the chosen part is filled, the other
// lies on the panel's own surface; a click on the other part moves the mark.
TEST(TemplateControls, TheChosenTextTypeIsTheMarkedPart)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    activate(h.window);
    e->addElement(EditorElementType::text);
    QCoreApplication::processEvents();
    // The part is looked up on every call, so a panel rebuilt by the click cannot leave a stale
    // button behind.
    const auto part = [e](const char* value) {
        return e->panelContent()->findChild<QPushButton*>(QStringLiteral("textType_") + QLatin1String(value));
    };
    // The fill just inside the part's left border, away from its label.
    const auto fill = [](QPushButton* b) { return b->grab().toImage().pixelColor(4, b->height() / 2); };
    // Sums the differences of the three channels: 0 for equal colours, 765 between black and
    // white.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QColor surface = AppTheme::current().colors.surface;
    for (const auto& [chosen, other] : {std::pair{"single", "multiline"}, std::pair{"multiline", "single"}}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(part(chosen) && part(other));
        // A click is made only when the part is not chosen yet, so whichever kind a new box starts
        // with, both get their turn.
        if (!part(chosen)->isChecked())
            testsupport::clickThroughWindow(part(chosen));
        QCoreApplication::processEvents();
        EXPECT_EQ(e->state().find(QStringLiteral("el_1"))->textType, QLatin1String(chosen));
        // The two fills are compared with each other and not with fixed colours, so the check
        // holds under another theme. Equal fills fail it, since then nothing would be marked.
        EXPECT_LT(distance(fill(part(other)), surface), distance(fill(part(chosen)), surface))
            << "chosen " << fill(part(chosen)).name().toStdString() << ", other " << fill(part(other)).name().toStdString();
    }
}
