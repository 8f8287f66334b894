// The scene editor panel's two switches: each new panel starts expanded and linked, the
// sources header folds its list, the link icon trades "All" for the four sides, and the
// sliders report to the owner.
#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <utility>
#include <vector>

#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/live_scene_editor.h"

namespace {

TEST(LiveSceneEditorStart, EveryNewPanelStartsExpandedAndLinked)
{
    std::vector<std::pair<LiveSceneEditor::GapSide, double>> reported;
    {
        LiveSceneEditor editor;
        editor.show();
        EXPECT_TRUE(editor.sourcesExpanded());
        EXPECT_TRUE(editor.sourcesBody()->isVisible());
        EXPECT_EQ(editor.gapLabels(), QStringList{"All"});

        QTest::mouseClick(editor.findChild<QToolButton*>(QStringLiteral("sceneEditorSourcesHeader")), Qt::LeftButton);
        EXPECT_FALSE(editor.sourcesExpanded());
        EXPECT_FALSE(editor.sourcesBody()->isVisible());
        QTest::mouseClick(editor.findChild<QToolButton*>(QStringLiteral("sceneEditorGapLink")), Qt::LeftButton);
        EXPECT_FALSE(editor.gapLinked());
        EXPECT_EQ(editor.gapLabels(), (QStringList{"Top", "Bottom", "Left", "Right"}));

        editor.setGaps(4, 8, 12, 16);
        editor.onGapChanged = [&](LiveSceneEditor::GapSide side, double v) { reported.emplace_back(side, v); };
        ZqSliderRow* left = editor.gapSlider(QStringLiteral("Left"));
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->value(), 12);
        left->slider()->setFocus();
        QTest::keyClick(left->slider(), Qt::Key_Right);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back().first, LiveSceneEditor::GapSide::left);
        EXPECT_GT(reported.back().second, 12);
    }
    LiveSceneEditor again;
    EXPECT_TRUE(again.sourcesExpanded()) << "the switches are never stored";
    EXPECT_TRUE(again.gapLinked());
    EXPECT_EQ(again.gapLabels(), QStringList{"All"});
}

} // namespace
