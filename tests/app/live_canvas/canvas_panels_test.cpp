// The canvas panels against the fake engines: the transform rows of any element, how an
// entered frame reaches the scene and the undo history, and what a locked element shows.
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/pc_arrange_strip.h"
#include "app/screens/live_studio/canvas/pc_box_panel.h"
#include "app/screens/live_studio/canvas/pc_layout_props.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/screens/live_studio/canvas/pc_transform.h"
#include "canvas_editing_fixture.h"
#include "support/cut_text.h"
#include "support/real_input.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace canvasfixtures {
namespace {

QStringList rowLabels(const std::vector<PcTransformRow>& rows)
{
    QStringList out;
    for (const PcTransformRow& r : rows) {
        QStringList fields;
        for (const PcTransformField& f : r.fields)
            fields << f.label + (f.on ? QString() : QStringLiteral("(off)"));
        out << r.label + QLatin1Char(':') + fields.join(QLatin1Char(','));
    }
    return out;
}

TEST(CanvasTransform, AnEnteredSideIsRaisedToEightPixelsBeforeTheWriter)
{
    const ElementRect r{100, 50, 300, 200};
    const struct {
        PcTransform::Field field;
        double value;
        ElementRect want;
    } rows[] = {
        {PcTransform::Field::x, -20, {-20, 50, 300, 200}},
        {PcTransform::Field::y, 999, {100, 999, 300, 200}},
        {PcTransform::Field::w, 4, {100, 50, 8, 200}},
        {PcTransform::Field::h, -3, {100, 50, 300, 8}},
        {PcTransform::Field::w, 12, {100, 50, 12, 200}},
    };
    for (const auto& row : rows) {
        const ElementRect got = PcTransform::edited(r, row.field, row.value);
        EXPECT_EQ(got.toString(), row.want.toString()) << row.value;
    }
}

class CanvasPanels : public CanvasEditing {};

TEST_F(CanvasPanels, TransformRowsWriteThroughTheSceneAndRecordOnlyAChange)
{
    open();
    studio(0);   // the preset scene, off air
    PcTransform transform(pc());
    ASSERT_FALSE(scene(0).customRects);

    // A box of a preset scene: both rows live; the first edit gives it free rectangles.
    std::vector<PcTransformRow> rows = transform.rows(scene(0), QStringLiteral("box:0"));
    EXPECT_EQ(rowLabels(rows), QStringList({QStringLiteral("Position:X,Y"), QStringLiteral("Size:W,H")}));
    const std::size_t before = st().canvas.undoStack.size();
    rows[0].fields[0].onChange(rows[0].fields[0].value + 96);
    ASSERT_TRUE(scene(0).customRects);
    EXPECT_EQ(st().canvas.undoStack.size(), before + 1);
    const std::optional<LiveElement> moved = transform.element(scene(0), QStringLiteral("box:0"));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->frame.x, rows[0].fields[0].value + 96, 0.5);

    // The same value again changes nothing and records nothing.
    rows = transform.rows(scene(0), QStringLiteral("box:0"));
    rows[0].fields[0].onChange(rows[0].fields[0].value);
    EXPECT_EQ(st().canvas.undoStack.size(), before + 1);

    // A locked box: every field off, and a write the scene refuses records no step.
    (*scene(0).customRects)[0].pinned = true;
    rows = transform.rows(scene(0), QStringLiteral("box:0"));
    EXPECT_EQ(rowLabels(rows),
              QStringList({QStringLiteral("Position:X(off),Y(off)"), QStringLiteral("Size:W(off),H(off)")}));
    const double lockedX = (*scene(0).customRects)[0].x;
    transform.apply(scene(0), QStringLiteral("box:0"), ElementRect{0, 0, 400, 300});
    EXPECT_EQ((*scene(0).customRects)[0].x, lockedX);
    EXPECT_EQ(st().canvas.undoStack.size(), before + 1);

    // An element that is gone has no rows.
    EXPECT_TRUE(transform.rows(scene(0), QStringLiteral("box:9")).empty());
    EXPECT_TRUE(transform.rows(scene(0), QStringLiteral("text:none")).empty());
}

TEST_F(CanvasPanels, ALockedElementsFieldsTakeNoTypingAndATextIsWrittenInItsFractions)
{
    open();
    studio(1);
    PcTransform transform(pc());
    QWidget panel;
    (*scene(1).customRects)[1].pinned = true;
    const std::vector<QWidget*> rows = PcTransform::widgets(transform.rows(scene(1), QStringLiteral("box:1")), &panel);
    ASSERT_EQ(rows.size(), 2u);
    // The number fields' own line edits (the rows hold nothing else that edits).
    const QList<QLineEdit*> fields = panel.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 4);
    const double x0 = (*scene(1).customRects)[1].x;
    for (QLineEdit* field : fields) {
        EXPECT_TRUE(field->isReadOnly());
        QTest::keyClicks(field, QStringLiteral("12"));
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ((*scene(1).customRects)[1].x, x0);

    // A text moves in canvas fractions: 192 px of 1920 is 0.1.
    std::vector<PcTransformRow> text = transform.rows(scene(1), QStringLiteral("text:t1"));
    ASSERT_EQ(text.size(), 2u);
    text[0].fields[0].onChange(192);
    EXPECT_NEAR(scene(1).texts[0].x, 0.1, 1e-9);
}

QPushButton* buttonOf(QWidget& panel, const QString& text)
{
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == text || b->toolTip() == text)
            return b;
    return nullptr;
}

TEST(CanvasBoxPlace, FitToScreenTakesTheCroppedPictureShapeOrTheCanvas)
{
    LiveSource plain(LiveSourceType::image, QStringLiteral("/p.png"));
    LiveSource cropped = plain;
    cropped.cropL = 0.25;
    cropped.cropR = 0.25;
    const struct {
        const char* name;
        std::optional<double> shape;
        const LiveSource& source;
        QRectF want;
    } rows[] = {
        {"4:3 on 16:9", 4.0 / 3.0, plain, {240, 0, 1440, 1080}},
        {"16:9 cropped to 8:9", 16.0 / 9.0, cropped, {480, 0, 960, 1080}},
        {"a wide panorama", 4.0, plain, {0, 300, 1920, 480}},
        {"no known shape fills the canvas", std::nullopt, plain, {0, 0, 1920, 1080}},
        {"a zero shape fills the canvas", 0.0, plain, {0, 0, 1920, 1080}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PcBoxPanel::fitScreenRect(r.shape, r.source, 1920, 1080), r.want) << r.name;
}

TEST_F(CanvasPanels, PlacingButtonsCountThePadsAndResetKeepsWhatEachSourceOwns)
{
    open();
    studio(1);   // not the program scene
    LiveScene& s = scene(1);
    s.padL = s.padR = s.padT = s.padB = 0.1;
    st().outputQuality = 1080;
    ASSERT_EQ(st().outW(), 1920);
    PcBoxPanel::stretchToScreen(pc(), 0);
    const SceneRect stretched = (*s.customRects)[0];
    EXPECT_NEAR(stretched.x, -0.125, 1e-9);
    EXPECT_NEAR(stretched.y, -0.125, 1e-9);
    EXPECT_NEAR(stretched.w, 1.25, 1e-9);
    EXPECT_NEAR(stretched.h, 1.25, 1e-9);

    // "Center" keeps the size and centres on the whole canvas, pads included.
    const SceneRect before = (*s.customRects)[1];
    PcBoxPanel::center(pc(), 1);
    const SceneRect centred = (*s.customRects)[1];
    EXPECT_NEAR(centred.w, before.w, 1e-9);
    EXPECT_NEAR(centred.h, before.h, 1e-9);
    EXPECT_NEAR((0.1 + centred.x * 0.8) * 1920, (1920 - centred.w * 0.8 * 1920) / 2, 1e-6);
    EXPECT_NEAR((0.1 + centred.y * 0.8) * 1080, (1080 - centred.h * 0.8 * 1080) / 2, 1e-6);

    const struct {
        LiveSourceType type;
        int fit;
        int wantFit;
        bool keepsFlips;
    } rows[] = {
        {LiveSourceType::camera, 0, 0, true},
        {LiveSourceType::video, 1, 2, false},
        {LiveSourceType::image, 0, 2, false},
        {LiveSourceType::network, 1, 1, false},
    };
    for (const auto& r : rows) {
        LiveSource src(r.type, QStringLiteral("/media/a"));
        src.srcFit = r.fit;
        src.camFlipH = src.camFlipV = true;
        src.boxRotDeg = 30;
        src.rotationDeg = 12;
        src.cropL = 0.2;
        src.scale = 2;
        src.alpha = 0.5;
        src.pin = std::vector<double>{0.1, 0, 0, 0, 0, 0, 0, 0};
        scene(1).windows[0] = src;
        pc().edit().pinEditBox = 0;
        settle();
        previewFake.clear();
        fake.clear();
        PcBoxPanel::reset(pc(), 0);
        const LiveSource& after = *scene(1).windows[0];
        EXPECT_EQ(after.srcFit, r.wantFit);
        EXPECT_EQ(after.camFlipH, r.keepsFlips);
        EXPECT_EQ(after.camFlipV, r.keepsFlips);
        EXPECT_EQ(after.boxRotDeg, 0);
        EXPECT_EQ(after.rotationDeg, 0);
        EXPECT_EQ(after.cropL, 0);
        EXPECT_EQ(after.scale, 1);
        EXPECT_EQ(after.alpha, 0.5);
        EXPECT_FALSE(after.pin);
        EXPECT_FALSE(pc().edit().pinEditBox);
        // Off the program scene only the preview engine hears the zero pin and box angle.
        EXPECT_TRUE(waitUntil([&] { return previewFake.count("setWindowPin") == 1; }));
        EXPECT_TRUE(waitUntil([&] { return previewFake.count("setWindowBoxRotation") == 1; }));
        settle();
        EXPECT_EQ(fake.count("setWindowPin") + fake.count("updateWindowRotation") + fake.count("updateWindowCrop"), 0);
    }
}

TEST_F(CanvasPanels, TheBoxPanelShowsItsRowsAndALockedBoxLeavesOnlyTheLockLive)
{
    open();
    studio(1);
    st().selWindow = 1;   // the video
    const auto build = [&] { return std::unique_ptr<QWidget>(PcBoxPanel::build(pc(), nullptr)); };

    // The blur row: only for "Fit", no variable, no chroma key.
    LiveSource& video = *scene(1).windows[1];
    video.srcFit = 0;
    EXPECT_FALSE(buttonOf(*build(), QStringLiteral("Background")));
    video.srcFit = 1;
    EXPECT_TRUE(buttonOf(*build(), QStringLiteral("Background")));
    video.variable = QStringLiteral("clip");
    EXPECT_FALSE(buttonOf(*build(), QStringLiteral("Background")));
    video.variable.reset();

    // "Corner pin" twice: "Done" while the pin is edited, then back.
    for (const char* want : {"Done", "Corner pin"}) {
        std::unique_ptr<QWidget> panel = build();
        QPushButton* pin = buttonOf(*panel, QStringLiteral("Corner pin"));
        if (!pin)
            pin = buttonOf(*panel, QStringLiteral("Done"));
        ASSERT_TRUE(pin);
        pin->click();
        EXPECT_TRUE(buttonOf(*build(), QString::fromLatin1(want))) << want;
    }
    EXPECT_FALSE(pc().edit().pinEditBox);

    {
        std::unique_ptr<QWidget> shown = build();
        shown->resize(300, 520);
        saveShot(*shown, "box_panel.png");
    }

    // No source, no rectangle: the properties side shows the layout panel instead.
    st().selWindow = 2;
    EXPECT_FALSE(build());
    st().selWindow = 1;

    // Locked: the lock strip is live, nothing else acts and typed numbers change nothing.
    (*scene(1).customRects)[1].pinned = true;
    std::unique_ptr<QWidget> locked = build();
    ASSERT_TRUE(locked);
    locked->resize(300, 520);
    saveShot(*locked, "box_panel_locked.png");
    for (const char* name : {"Reset", "Rotate left", "Horizontal", "Center", "Fit to screen", "Stretch to screen", "Fit"}) {
        QPushButton* b = buttonOf(*locked, QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    const SceneRect held = (*scene(1).customRects)[1];
    const QList<QLineEdit*> typed = locked->findChildren<QLineEdit*>();
    EXPECT_EQ(typed.size(), 6);   // X, Y, W, H and the two angles
    for (QLineEdit* field : typed) {
        QTest::keyClicks(field, QStringLiteral("45"));
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ((*scene(1).customRects)[1].x, held.x);
    EXPECT_EQ(scene(1).windows[1]->boxRotDeg, 0);
    QPushButton* unlock = buttonOf(*locked, QStringLiteral("Unlock"));
    ASSERT_TRUE(unlock);
    ASSERT_TRUE(unlock->isEnabled());
    unlock->click();
    EXPECT_FALSE((*scene(1).customRects)[1].pinned);
    EXPECT_TRUE(buttonOf(*build(), QStringLiteral("Center"))->isEnabled());
}

TEST_F(CanvasPanels, ANumberTypedIntoABuiltPanelMovesTheBox)
{
    // The panel is built and handed over; what it was built from is gone by the time the
    // user types (its position rows once called back into it).
    open();
    studio(1);
    st().selWindow = 1;
    std::unique_ptr<QWidget> box(PcBoxPanel::build(pc(), nullptr));
    ASSERT_TRUE(box);
    // The number fields' own line edits, X first.
    const QList<QLineEdit*> fields = box->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 4);
    QLineEdit* x = fields[0];
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("300"));
    QTest::keyClick(x, Qt::Key_Return);
    ASSERT_TRUE(scene(1).customRects);
    const std::optional<LiveElement> moved = PcTransform(pc()).element(scene(1), QStringLiteral("box:1"));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->frame.x, 300, 0.5);
}

TEST_F(CanvasPanels, NumberFieldsDrawTheirDigitsWholeUnderTheAppsFieldLook)
{
    // The app's form fields are 12 px padded; a 24 px number field that takes that look
    // keeps no line for its digits (they drew as dots).
    ASSERT_TRUE(qApp->styleSheet().contains(QStringLiteral("QLineEdit"))) << "the test main applies the app's look";
    open();
    studio(1);
    st().selWindow = 1;
    // The narrowest properties column (240 px) less its scroll bar; the panel keeps its
    // own 12 px margins inside that.
    constexpr int kNarrowest = 232;
    std::unique_ptr<QWidget> box(PcBoxPanel::build(pc(), nullptr));
    ASSERT_TRUE(box);
    box->resize(kNarrowest, 560);
    box->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return box->isVisible(); }));
    const QList<QLineEdit*> fields = box->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 6);   // X, Y, W, H and the two angles
    QCoreApplication::processEvents();
    EXPECT_EQ(testsupport::cutFields(box.get()).join(QStringLiteral("; ")).toStdString(), "");
    // The fit choice's words too (the app's 10 px button padding hid them).
    EXPECT_EQ(testsupport::cutButtons(box.get()).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_LE(box->minimumSizeHint().width(), kNarrowest) << "the panel runs past the column";
    saveShot(*box, "box_panel_numbers.png");
    // The longest values a 1080p canvas gives: a position off the left edge, a turn back.
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(QStringLiteral("-1920"));
    fields[4]->setText(QStringLiteral("-180.0"));
    fields[5]->setText(QStringLiteral("-180.0"));
    EXPECT_EQ(testsupport::cutFields(box.get()).join(QStringLiteral("; ")).toStdString(), "");

    // The rows of a text in the same column.
    PcTransform transform(pc());
    QWidget text;
    auto* column = new QVBoxLayout(&text);
    column->setContentsMargins(12, 10, 12, 10);
    for (QWidget* row : PcTransform::widgets(transform.rows(scene(1), QStringLiteral("text:t1")), &text))
        column->addWidget(row);
    text.resize(kNarrowest, 90);
    text.show();
    for (QLineEdit* field : text.findChildren<QLineEdit*>())
        field->setText(QStringLiteral("-1920"));
    QCoreApplication::processEvents();
    EXPECT_EQ(testsupport::cutFields(&text).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(CanvasPanels, ATabTallerThanThePanelScrollsAndKeepsItsRowsWhole)
{
    // A source card with more rows than the panel is tall (a 3D studio's lists): its rows
    // were squeezed below their height until the lists cut; they keep it and the tab
    // scrolls.
    open();
    studio(1);
    st().selWindow = 0;
    PcLayoutProps props(pc());
    props.propsCard = [](int, QWidget* parent) {
        auto* card = new QWidget(parent);
        auto* column = new QVBoxLayout(card);
        for (int i = 0; i < 12; ++i) {
            auto* list = new QComboBox(card);
            list->addItems({QStringLiteral("Wide"), QStringLiteral("Close")});
            column->addWidget(list);
        }
        return card;
    };
    std::unique_ptr<QWidget> tabs(props.props(nullptr));
    ASSERT_TRUE(tabs);
    tabs->resize(300, 220);
    tabs->show();
    QCoreApplication::processEvents();
    const QList<QComboBox*> lists = tabs->findChildren<QComboBox*>();
    ASSERT_EQ(lists.size(), 12);
    for (QComboBox* list : lists)
        EXPECT_GE(list->height(), list->sizeHint().height()) << "a row is squeezed";
    auto* scroll = tabs->findChild<QScrollArea*>(QStringLiteral("boxPropsScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the tab scrolls to its last rows";
}

// Section heads show their titles in capitals.
bool hasText(QWidget& panel, const QString& text)
{
    QList<QLabel*> labels = panel.findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(&panel))
        labels << self;
    for (QLabel* l : labels)
        if (l->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == text)
            return true;
    return false;
}

TEST(CanvasImageSliders, EachSideStopsAtTheCanvasEdgeAndCrossedBoundsStayInRange)
{
    LiveText t(QStringLiteral("img"), {}, QStringLiteral("none"));
    t.x = 0.7;
    t.boxW = 0.4;
    t.y = 0.1;
    t.boxH = 0.3;
    const auto& s = PcLayoutProps::imageSliders();
    EXPECT_DOUBLE_EQ(PcLayoutProps::imageClamp(s[0], t, 0.9), 0.6);   // Left
    EXPECT_DOUBLE_EQ(PcLayoutProps::imageClamp(s[1], t, 0.9), 0.7);   // Top
    EXPECT_DOUBLE_EQ(PcLayoutProps::imageClamp(s[2], t, 0.01), 0.05); // Width floor
    EXPECT_NEAR(PcLayoutProps::imageClamp(s[2], t, 0.9), 0.3, 1e-12);
    // Stored values past the edge cross the bounds: the lower one, inside the range.
    t.x = 0.99;
    EXPECT_DOUBLE_EQ(PcLayoutProps::imageClamp(s[2], t, 0.5), 0.05);
}

TEST_F(CanvasPanels, ThePropertiesSideShowsWhatIsSelected)
{
    open();
    studio(1);
    LiveScene& s = scene(1);
    LiveText shape = canvasText(QStringLiteral("sh"), 0.2, 0.2);
    shape.shape = Json::object();
    LiveText image = canvasText(QStringLiteral("im"), 0.1, 0.1);
    image.imageBox = true;
    s.texts.push_back(shape);
    s.texts.push_back(image);
    PcLayoutProps props(pc());
    QString textPanelOf;
    props.textPanel = [&](const QString& id, QWidget* parent) {
        textPanelOf = id;
        return new QLabel(QStringLiteral("text panel"), parent);
    };
    props.propsCard = [](int, QWidget* parent) { return new QLabel(QStringLiteral("source card"), parent); };
    const auto show = [&](std::optional<int> box, std::optional<int> text) {
        st().selWindow = box;
        st().selText = text;
        return std::unique_ptr<QWidget>(props.props(nullptr));
    };
    const struct {
        const char* name;
        std::optional<int> box, text;
        const char* shows;
    } rows[] = {
        {"an empty box", 2, std::nullopt, "Source 3"},
        {"a plain text", std::nullopt, 0, "text panel"},
        {"a shape", std::nullopt, 2, "Transform"},
        {"an image box", std::nullopt, 3, "Image"},
        {"nothing", std::nullopt, std::nullopt, "Select a source, a text or the frame."},
        {"a source box on its Source tab", 0, std::nullopt, "source card"},
    };
    int shotNo = 0;
    for (const auto& r : rows) {
        std::unique_ptr<QWidget> panel = show(r.box, r.text);
        EXPECT_TRUE(hasText(*panel, QString::fromLatin1(r.shows))) << r.name;
        panel->resize(300, 360);
        saveShot(*panel, QStringLiteral("layout_panel_%1.png").arg(++shotNo).toUtf8().constData());
    }
    EXPECT_EQ(textPanelOf, QStringLiteral("t1"));
    EXPECT_TRUE(hasText(*show(2, std::nullopt), QStringLiteral("Fill canvas")));
    EXPECT_TRUE(hasText(*show(std::nullopt, 3), QStringLiteral("Picture")));

    // The chosen tab stays chosen across rebuilds until another is clicked.
    std::unique_ptr<QWidget> tabs = show(0, std::nullopt);
    buttonOf(*tabs, QStringLiteral("Box"))->click();
    EXPECT_EQ(pc().edit().boxPropsTab, QStringLiteral("place"));
    EXPECT_TRUE(hasText(*show(0, std::nullopt), QStringLiteral("Stretch to screen")));
    EXPECT_TRUE(hasText(*show(1, std::nullopt), QStringLiteral("Stretch to screen")));

    // "Fill canvas" fills the usable area as one step.
    const std::size_t steps = st().canvas.undoStack.size();
    buttonOf(*show(2, std::nullopt), QStringLiteral("Fill canvas"))->click();
    const SceneRect filled = (*s.customRects)[2];
    EXPECT_EQ(filled.x, 0);
    EXPECT_EQ(filled.w, 1);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1);

    // The program scene on air is locked against layout edits: a selected box still
    // shows its source card, with no Box tab to move it.
    st().scenes().active = 1;
    studio(1, true);
    ASSERT_TRUE(st().editLocked());
    std::unique_ptr<QWidget> locked = show(0, std::nullopt);
    EXPECT_TRUE(hasText(*locked, QStringLiteral("source card")));
    EXPECT_FALSE(hasText(*locked, QStringLiteral("Box")));
}

// Picking a shape puts the text card up (its title "Shape"); that card carries the
// shape's position and size rows, and a number typed there moves the stored shape.
TEST_F(CanvasPanels, AShapesCardCarriesItsTransformRowsAndTypingMovesTheShape)
{
    open();
    studio(1);
    LiveText star = canvasText(QStringLiteral("star"), 0.4, 0.3, 0.1, 0.2);
    star.shape = Json::object({{"kind", "star"}});
    scene(1).texts.push_back(star);
    st().selText = static_cast<int>(scene(1).texts.size()) - 1;
    st().inspector = StudioInspector::text;
    st().editBoxes = true;
    std::unique_ptr<QWidget> card(screen->hooks().desk.fillSlot(QStringLiteral("mText"), nullptr));
    ASSERT_TRUE(card);
    card->resize(320, 700);
    card->show();
    QWidget* rows = card->findChild<QWidget*>(QStringLiteral("shapeTransform"));
    ASSERT_NE(rows, nullptr) << "no position and size rows on the shape's card";
    EXPECT_TRUE(hasText(*rows, QStringLiteral("Transform")));
    // The number fields' own line edits, X first.
    const QList<QLineEdit*> fields = rows->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 4) << "X, Y, W and H of the shape";
    QLineEdit* x = fields[0];
    EXPECT_EQ(x->text(), QStringLiteral("768"));
    ASSERT_TRUE(testsupport::typeAndReturn(x, QStringLiteral("384")));
    EXPECT_NEAR(scene(1).texts.back().x, 0.2, 1e-9) << "384 px of 1920";
}

LiveElement arrangeElement(const char* id, double x, double y, double w, double h, bool locked = false)
{
    LiveElement e;
    e.id = QString::fromLatin1(id);
    e.frame = ElementRect{x, y, w, h};
    e.locked = locked;
    return e;
}

QString framesText(const PcFrames& frames)
{
    QStringList out;
    for (const auto& [id, f] : frames)
        out << QStringLiteral("%1@%2,%3").arg(id).arg(f.x).arg(f.y);
    return out.join(QLatin1Char(' '));
}

TEST(CanvasArrangeFrames, AlignAndDistributeMoveOnlyTheUnlockedMembers)
{
    const std::vector<LiveElement> one = {arrangeElement("box:0", 100, 200, 400, 300)};
    const std::vector<LiveElement> three = {arrangeElement("box:0", 100, 100, 200, 100),
                                            arrangeElement("box:1", 500, 300, 100, 100, true),
                                            arrangeElement("text:a", 300, 600, 300, 200)};
    const std::vector<LiveElement> spread = {arrangeElement("box:0", 0, 0, 100, 50),
                                             arrangeElement("box:2", 900, 0, 100, 50),
                                             arrangeElement("box:1", 250, 0, 200, 50)};
    const struct {
        const char* name;
        PcFrames got;
        const char* want;
    } rows[] = {
        {"one element: left edge of the canvas", PcArrange::alignFrames(one, PcAlign::left, 1920, 1080), "box:0@0,200"},
        {"one element: centred on the canvas", PcArrange::alignFrames(one, PcAlign::hCentre, 1920, 1080), "box:0@760,200"},
        {"one element: on the canvas bottom", PcArrange::alignFrames(one, PcAlign::bottom, 1920, 1080), "box:0@100,780"},
        // The locked box's right edge (600) and top (300) count; it stays.
        {"bounds with a locked member", PcArrange::alignFrames(three, PcAlign::right, 1920, 1080),
         "box:0@400,100 text:a@300,600"},
        {"middle of the bounds", PcArrange::alignFrames(three, PcAlign::vMiddle, 1920, 1080),
         "box:0@100,400 text:a@300,350"},
        {"gaps of 300 px, in the order of their starts", PcArrange::distributeFrames(spread, true),
         "box:0@0,0 box:1@400,0 box:2@900,0"},
        {"two unlocked of three: nothing", PcArrange::distributeFrames(three, true), ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(framesText(r.got), QString::fromLatin1(r.want)) << r.name;
}

TEST_F(CanvasPanels, TheGroupCollectsUnderItsPrimaryAndTheStripArrangesIt)
{
    open();
    studio(1);
    PcArrange& arrange = pc().arrange();
    st().selWindow = 0;
    LiveScene& s = scene(1);
    // The primary is not toggled out: the click then selects it as usual.
    EXPECT_FALSE(arrange.multiToggle(s, QStringLiteral("box:0")));
    EXPECT_TRUE(PcArrange::multiKey(Qt::ShiftModifier));
    EXPECT_FALSE(PcArrange::multiKey(Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(arrange.multiToggle(s, QStringLiteral("box:1")));
    EXPECT_TRUE(arrange.addToGroup(s, QStringLiteral("box:2")));
    EXPECT_FALSE(arrange.addToGroup(s, QStringLiteral("box:2")));
    EXPECT_EQ(arrange.groupIds(s).size(), 3u);
    EXPECT_EQ(arrange.multiOutlines(s, 960, 540).size(), 2u) << "the primary shows its handles instead";

    PcArrangeStrip strip(pc());
    strip.resize(300, 120);
    EXPECT_TRUE(hasText(strip, QStringLiteral("3 selected")));
    saveShot(strip, "arrange_strip.png");
    const auto press = [&](const char* tip) {
        auto* b = strip.findChild<QPushButton*>(QStringLiteral("pcArrange_") + QString::fromLatin1(tip));
        ASSERT_NE(b, nullptr) << tip;
        b->click();
    };
    const std::size_t steps = st().canvas.undoStack.size();
    press("Align left");
    const PcTransform transform(pc());
    const auto left = [&](const char* id) { return transform.element(s, QString::fromLatin1(id))->frame.x; };
    EXPECT_NEAR(left("box:1"), left("box:0"), 0.5);
    EXPECT_NEAR(left("box:2"), left("box:0"), 0.5);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << "one step for the group";
    press("Space evenly down");
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 2);

    // Another primary starts its own set; the members collected for box 0 are gone.
    st().selWindow = 2;
    EXPECT_EQ(arrange.groupIds(s), std::vector<QString>{QStringLiteral("box:2")});
    settle();
    EXPECT_FALSE(hasText(strip, QStringLiteral("3 selected")));
    EXPECT_TRUE(arrange.multiToggle(s, QStringLiteral("text:t1")));
    EXPECT_EQ(arrange.groupMembers(s), std::vector<QString>{QStringLiteral("text:t1")});
    arrange.clearGroup();
    EXPECT_TRUE(arrange.groupMembers(s).empty());
}

} // namespace
} // namespace canvasfixtures
