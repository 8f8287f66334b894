// The sticker panel and overlay in a running editor on a demo project, with a
// recording canvas bridge: a text sticker made in the builder (Arabic) and an image
// sticker are added, one is selected and dragged on the canvas overlay, the panel is
// closed and opened again, and project.json holds both at the dragged place.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include <fstream>

#include "../editor/editor_test_support.h"
#include "../editor/recording_bridge.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/screens/editor_screen/sticker_panel_wiring.h"
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"
#include "app/widgets/sticker_canvas_overlay.h"
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"
#include "app/widgets/unified_picker_sheet.h"

using namespace editortest;

namespace {

class SelectionBridge : public RecordingBridge {
public:
    void setStickerSelected(const QString& id) override { calls << QStringLiteral("select sticker ") + id; }
};

class EditorStickers : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        OverlayPanelSeams::reset();
        StickerClipboard::clearForTesting();
    }
    void TearDown() override
    {
        OverlayPanelSeams::reset();
        EditorFixture::TearDown();
    }
    SelectionBridge bridge;
};

TEST_F(EditorStickers, AddDragCloseAndReopenKeepsBothStickersWhereTheyWereDragged)
{
    const QString picture = homeDir.path("photo.png");
    QImage(64, 32, QImage::Format_ARGB32).save(picture);
    OverlayPanelSeams::current().pickMedia = [picture](QWidget*, PickerMode, bool) -> QCoro::Task<std::vector<VideoFileItem>> {
        VideoFileItem item;
        item.path = picture;
        co_return std::vector<VideoFileItem>{item};
    };
    EditorScreen* editor = open(demo());
    editor->state().bridge = &bridge;
    editor->openPanel(EditorScreen::Panel::sticker);
    auto* panel = editor->findChild<StickerEditPanel*>();
    ASSERT_TRUE(panel);

    // A text sticker typed in the real builder page.
    auto adding = panel->addText();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StickerTextBuilderPage*>(nav->currentPage()) != nullptr; }, 10000));
    auto* builder = qobject_cast<StickerTextBuilderPage*>(nav->currentPage());
    builder->setText(QString::fromUtf8("أخبار عاجلة"));
    run(builder->onDone());
    run(std::move(adding));
    panel = editor->findChild<StickerEditPanel*>();
    ASSERT_TRUE(panel);
    run(panel->addImage());
    auto& stickers = editor->currentStep().stickers;
    ASSERT_EQ(stickers.size(), 2u);
    ASSERT_TRUE(stickers[0].pngPath && QFileInfo(*stickers[0].pngPath).isFile());
    EXPECT_NE(stickers[0].id, stickers[1].id);
    EXPECT_GE(bridge.starting(QStringLiteral("sticker ")).size(), 2); // re-sent to the canvas

    // Selecting through the panel marks the sticker on the canvas.
    StickerPanelWiring::select(*editor, 1);
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("select sticker ") + stickers[1].id));

    // The overlay over the canvas area (as over a running native canvas) moves it (the
    // image lies on top of the text, both in the middle).
    StickerPanelWiring::syncOverlay(*editor, editor->canvasBox(), true);
    auto* overlay = editor->canvasBox()->findChild<StickerCanvasOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(waitUntil([&] { return overlay->width() > 100; }, 5000));
    const QPointF from = overlay->boxOf(1).center();
    const QPointF to = from + QPointF(overlay->width() * 0.2, overlay->height() * 0.1);
    for (auto [type, at, held] : {std::tuple{QEvent::MouseButtonPress, from, Qt::MouseButtons(Qt::LeftButton)},
                                  std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton)},
                                  std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent e(type, at, overlay->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay, &e);
    }
    EXPECT_NEAR(stickers[1].posX, 0.7, 0.01);
    EXPECT_NEAR(stickers[1].posY, 0.6, 0.01);
    EXPECT_EQ(stickers[0].posX, 0.5);

    editor->closePanel(EditorScreen::Panel::sticker);
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("drag stickers 0")));
    editor->openPanel(EditorScreen::Panel::sticker);
    panel = editor->findChild<StickerEditPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("stickerCard_1")));

    run(editor->saveProjectToFile());
    std::ifstream in(projectFile(editor->project().id).toStdString());
    const Json doc = Json::parse(in);
    const Json& saved = doc["steps"][0]["stickers"];
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(QString::fromStdString(saved[0]["text"].get<std::string>()), QString::fromUtf8("أخبار عاجلة"));
    EXPECT_EQ(saved[1]["type"], "image");
    EXPECT_NEAR(saved[1]["posX"].get<double>(), 0.7, 0.01);
    EXPECT_NEAR(saved[1]["posY"].get<double>(), 0.6, 0.01);
}

} // namespace
