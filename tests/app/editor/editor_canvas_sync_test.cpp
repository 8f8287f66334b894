// What the editor sends to its canvas bridge: the restore of a step, the box being
// typed into, preview refreshes after edits, stickers, step switches racing a slow
// thumbnail, and the text typed surviving a close and reopen.
#include <QBuffer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/models/global_logo_state.h"
#include "app/widgets/text_edit_panel.h"
#include "editor_test_support.h"
#include "support/test_files.h"
#include "recording_bridge.h"

using namespace editortest;

namespace {

QByteArray jpegOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Every leaf of `a` and `b` that differs, as "a/b/0/c" paths.
void diffJson(const Json& a, const Json& b, const std::string& at, std::vector<std::string>& out)
{
    if (a.type() != b.type() || (!a.is_structured() && a != b)) {
        out.push_back(at);
        return;
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            diffJson(it.value(), b.contains(it.key()) ? b[it.key()] : Json(), at + "/" + it.key(), out);
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key()))
                out.push_back(at + "/" + it.key());
    } else if (a.is_array()) {
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
            diffJson(i < a.size() ? a[i] : Json(), i < b.size() ? b[i] : Json(), at + "/" + std::to_string(i), out);
    }
}

class EditorCanvas : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        GlobalLogoState::instance().resetInMemory();
        EditorSeams::current().extractThumbnail = [this](QString path, bool) -> QCoro::Task<std::optional<QByteArray>> {
            ++extractions;
            if (path == slowPath) {
                while (!released) {
                    auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
                    co_await pause;
                }
                co_return jpegOf(32, 18);
            }
            co_return jpegOf(64, 36);
        };
    }
    void TearDown() override
    {
        released = true;
        EditorFixture::TearDown();
    }
    // Opens the project and hands the page a recording bridge.
    EditorScreen* openWithBridge(const ProjectModel& project, const std::function<void(StepData&)>& prepare = {})
    {
        EditorScreen* editor = open(project);
        if (prepare)
            prepare(editor->currentStep());
        refreshes = std::make_unique<QSignalSpy>(editor, &EditorScreen::previewRefreshRequested);
        editor->onBridgeReady(&bridge);
        return editor;
    }
    int refreshCount() const { return int(refreshes->count()); }

    RecordingBridge bridge;
    std::unique_ptr<QSignalSpy> refreshes;
    QString slowPath;
    bool released = false;
    int extractions = 0;
};

} // namespace

TEST_F(EditorCanvas, RestoringAStepSendsItsTextsPicturesStickersAndClears)
{
    ProjectModel project = demo();
    StickerItem textSticker; // a text sticker whose picture was never rendered
    textSticker.id = QStringLiteral("no_png");
    textSticker.pngPath = QStringLiteral("/nowhere/no_png.png");
    project.steps[0].stickers.push_back(textSticker);
    StickerItem picture = project.steps[2].stickers[0];
    picture.id = QStringLiteral("pic");
    project.steps[0].stickers.push_back(picture);
    EditorScreen* editor = openWithBridge(project);
    const QString id = editor->project().id;
    EXPECT_EQ(bridge.calls.mid(0, 3), (QStringList{QStringLiteral("context %1 0").arg(id), QStringLiteral("checkerboard 0"),
                                                   QStringLiteral("scale 1 1")}));
    // Both media inputs get their picture, each twice (the second 700 ms later).
    ASSERT_TRUE(waitUntil([&] { return bridge.starting(QStringLiteral("video ")).size() == 4; }, 10000))
        << bridge.calls.join(QLatin1Char('\n')).toStdString();
    for (const QString& call : bridge.starting(QStringLiteral("video ")))
        EXPECT_TRUE(call.endsWith(QLatin1String("bytes manual"))) << call.toStdString();
    EXPECT_EQ(bridge.starting(QStringLiteral("text ")), QStringList{QStringLiteral("text 1 Headline of step 1")});
    EXPECT_EQ(bridge.starting(QStringLiteral("sticker ")),
              QStringList{QStringLiteral("sticker pic ") + QUrl::fromLocalFile(*picture.imagePath).toString()});
    for (const char* expected : {"clear stickers", "drag stickers 0", "clear timestamp", "clear band", "clear"})
        EXPECT_TRUE(bridge.calls.contains(QString::fromLatin1(expected))) << expected;
    // The pictures now live in the thumbnail store and the project says where.
    const VideoFileItem& clip = editor->currentStep().inputs()[0].videoFiles[0];
    ASSERT_TRUE(clip.thumbnailPath.has_value());
    EXPECT_EQ(*clip.thumbnailPath, QStringLiteral("files/") + clip.id + QStringLiteral(".jpg"));
    EXPECT_EQ(extractions, 2);

    // An emptied media input clears its picture.
    editor->currentStep().inputs()[2].videoFiles.clear();
    run(editor->canvasSync().regenerateVideoThumbnail(2));
    EXPECT_EQ(bridge.calls.last(), QStringLiteral("video 2 none manual"));
    EXPECT_EQ(editor->canvasSync().stickerAspectFor(textSticker), 1.0);
    textSticker.stickerCanvasW = 0;
    EXPECT_EQ(editor->canvasSync().stickerAspectFor(textSticker), 1.0);
}

TEST_F(EditorCanvas, TextInputsGoAsSingleTextSequenceOrEmpty)
{
    openWithBridge(demo(), [](StepData& step) {
        TemplateInput second = step.inputs()[1];
        second.textItems.clear();
        TemplateInput third = second;
        TextDataItem a, b;
        a.text = QStringLiteral("First");
        b.text = QStringLiteral("Second");
        third.textItems = {a, b};
        step.inputs().push_back(second);
        step.inputs().push_back(third);
    });
    ASSERT_TRUE(waitUntil([&] { return bridge.starting(QStringLiteral("text ")).size() + bridge.starting(QStringLiteral("sequence ")).size() == 3; }));
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("text 1 Headline of step 1")));
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("text 3 ")));
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("sequence 4")));
}

TEST_F(EditorCanvas, TheBoxTypedIntoGoesWithItsEditTextAndNeverRefreshesThePreview)
{
    EditorScreen* editor = openWithBridge(demo(), [](StepData& step) {
        TemplateInput other = step.inputs()[1];
        other.displayName = QStringLiteral("Strap");
        step.inputs().push_back(other); // input 3: a second text box
    });
    ASSERT_TRUE(waitUntil([&] { return bridge.calls.contains(QStringLiteral("text 1 Headline of step 1")); }));
    bridge.calls.clear();

    editor->selectInput(1);
    EXPECT_EQ(editor->state().liveTextEditIndex, 1);
    // The box is marked as edited with its draft (none yet).
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("text 1 editing ")));
    ASSERT_TRUE(waitUntil([&] { return refreshCount() == 1; })); // the live box changed
    auto* field = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->toPlainText().isEmpty());
    // The headline is replaced through its line's Edit action, then Enter.
    auto* panel = editor->findChild<TextEditPanel*>();
    ASSERT_TRUE(panel);
    QTest::mouseClick(panel->lineRow(0)->findChild<QToolButton*>(QStringLiteral("lineEdit")), Qt::LeftButton);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Headline of step 1"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Vote"));
    ASSERT_TRUE(waitUntil([&] { return bridge.calls.contains(QStringLiteral("text 1 editing Vote")); }));
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("text 1 editing Vo")));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(editor->currentStep().inputs()[1].textItems.size(), 1u);
    EXPECT_EQ(editor->currentStep().inputs()[1].textItems.at(0).text, QStringLiteral("Vote"));
    EXPECT_FALSE(ManualDelay::startedWith(EditorSelection::kTextRefreshMs));
    spin(50);
    EXPECT_EQ(refreshCount(), 1);

    // Edits of another text box refresh once, 250 ms after the last one.
    for (int i = 0; i < 3; ++i)
        editor->selection().onInputChanged(3);
    ManualDelay* textDelay = ManualDelay::startedWith(EditorSelection::kTextRefreshMs);
    ASSERT_TRUE(textDelay);
    EXPECT_EQ(textDelay->starts, 3);
    EXPECT_EQ(refreshCount(), 1);
    // A refresh of another kind pending at the same time is not dropped.
    editor->selection().scheduleRefresh(QStringLiteral("logo"), 120);
    ManualDelay* logoDelay = ManualDelay::startedWith(120);
    ASSERT_TRUE(logoDelay);
    EXPECT_TRUE(textDelay->on);
    textDelay->fire();
    logoDelay->fire();
    EXPECT_EQ(refreshCount(), 3);

    // Leaving the box puts its committed text back with its animation.
    bridge.calls.clear();
    editor->selectInput(0);
    EXPECT_FALSE(editor->state().liveTextEditIndex);
    EXPECT_EQ(bridge.calls, (QStringList{QStringLiteral("timestamp drag 0"), QStringLiteral("text 1 Vote"), QStringLiteral("restart 1")}));
    EXPECT_EQ(refreshCount(), 4); // the engine preview draws the box again
    // A media edit refreshes at once.
    editor->selection().onInputChanged(0);
    EXPECT_EQ(refreshCount(), 5);
    EXPECT_TRUE(bridge.starting(QStringLiteral("video 0")).size() >= 1);
}

TEST_F(EditorCanvas, CanvasTapsToggleTheSelection)
{
    EditorScreen* editor = openWithBridge(demo(), [](StepData& step) { step.inputs()[1].textItems.clear(); });
    spin(50);
    bridge.calls.clear();
    editor->selection().onCanvasElementSelected(1);
    EXPECT_EQ(editor->state().selectedInputIndex, 1);
    editor->selection().onCanvasElementSelected(1);
    EXPECT_FALSE(editor->state().selectedInputIndex);
    EXPECT_FALSE(editor->state().liveTextEditIndex);
    // A box without items is put back empty, with no animation restart.
    EXPECT_EQ(bridge.calls.last(), QStringLiteral("text 1 "));
    EXPECT_FALSE(bridge.calls.contains(QStringLiteral("restart 1")));
    ASSERT_TRUE(waitUntil([&] { return refreshCount() == 2; }));
    // A panel ends the edit too.
    editor->selection().onCanvasElementSelected(1);
    editor->openPanel(EditorScreen::Panel::logo);
    EXPECT_FALSE(editor->state().liveTextEditIndex);
    EXPECT_EQ(bridge.calls.last(), QStringLiteral("text 1 "));
    // Without a bridge a selection still tracks the live box and refreshes.
    editor->state().bridge = nullptr;
    const int before = refreshCount();
    editor->selectInput(1);
    EXPECT_EQ(editor->state().liveTextEditIndex, 1);
    ASSERT_TRUE(waitUntil([&] { return refreshCount() == before + 1; }));
}

TEST_F(EditorCanvas, ASlowThumbnailOfTheStepLeftNeverLandsOnTheNextStep)
{
    ProjectModel project = demo();
    slowPath = project.steps[0].inputs()[0].videoFiles[0].path;
    project.steps[1].inputs()[0].videoFiles[0].path = media().clip2; // step B's own clip
    EditorScreen* editor = openWithBridge(project);
    ASSERT_TRUE(waitUntil([&] { return bridge.calls.contains(QStringLiteral("video 2 %1 bytes manual").arg(jpegOf(64, 36).size())); }));
    editor->selectStep(1); // reloads the template and restores step B
    ASSERT_TRUE(waitUntil([&] { return bridge.starting(QStringLiteral("video 0")).size() >= 1; }));
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("init Demo headline 2")));
    EXPECT_EQ(bridge.calls.filter(QStringLiteral("context ")).last(), QStringLiteral("context %1 1").arg(editor->project().id));
    released = true; // step A's clip answers now
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps[0].inputs()[0].videoFiles[0].thumbnailPath.has_value(); }));
    // Step B's second send comes 700 ms after its first; then no more may come.
    ASSERT_TRUE(waitUntil([&] { return bridge.starting(QStringLiteral("video 0")).size() >= 2; }, 10000));
    spin(800);
    ASSERT_TRUE(bridge.lastPicture[0].has_value());
    EXPECT_EQ(*bridge.lastPicture[0], jpegOf(64, 36)); // B's picture, not A's
    // Step B's picture, sent at once and 700 ms later; nothing from step A's late work.
    const QString b = QStringLiteral("video 0 %1 bytes manual").arg(jpegOf(64, 36).size());
    EXPECT_EQ(bridge.starting(QStringLiteral("video 0")), (QStringList{b, b}));
}

TEST_F(EditorCanvas, TypedTextSurvivesCloseAndReopenAndNothingElseChanges)
{
    const ProjectModel project = demo();
    EditorScreen* editor = open(project);
    const QString file = projectFile(project.id);
    const Json before = Json::parse(testsupport::readFile(file).toStdString());
    editor->selectInput(1);
    auto* field = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"));
    ASSERT_TRUE(field);
    editor->findChild<TextEditPanel*>()->editItem(0);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Council backs the plan"));
    nav->pop(); // closes the page, which commits the edited line and saves once more
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }));
    spin(50);
    const Json after = Json::parse(testsupport::readFile(file).toStdString());
    std::vector<std::string> changed;
    diffJson(before, after, "", changed);
    std::sort(changed.begin(), changed.end());
    // Editing a line brings its style into the box: its size; its colour is the box's
    // own, so the box keeps the colour as it was written.
    EXPECT_EQ(changed, (std::vector<std::string>{"/modifiedAt", "/steps/0/inputStates/1/fontSize",
                                                  "/steps/0/inputStates/1/textItems/0/text"}));
    EditorScreen* again = open(*run(ProjectService::loadProject(project.id)));
    EXPECT_EQ(again->currentStep().inputs()[1].textItems.at(0).text, QStringLiteral("Council backs the plan"));
    again->selectInput(1);
    EXPECT_TRUE(again->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"))->toPlainText().isEmpty())
        << "the committed line is no draft";
}
