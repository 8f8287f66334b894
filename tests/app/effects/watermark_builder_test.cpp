// The watermark designer: one render at a time with later changes merged into one more,
// the type rules, Done's refusals and hand-back, and the renders it leaves behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/screens/watermark_builder_screen.h"
#include "app/services/watermark_prefs_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/spectrum_color_dialog.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

Json textDesign(const char* text, int style = 0)
{
    Json j = Json::object();
    j["type"] = 2;
    j["text"] = text;
    j["textStyle"] = style;
    j["fontSize"] = 64.0;
    j["textColor"] = 0xFFFFEB3BLL;
    return j;
}

int rendersOnDisk()
{
    return int(QDir(WatermarkPrefsService::safeDirPath()).entryList({QStringLiteral("wm_*.png")}, QDir::Files).size());
}

QString noticeOf(QWidget* w)
{
    Notice* n = Notice::current(w);
    return n ? n->text() : QString();
}

} // namespace

TEST(WatermarkBuilder, ChangesDuringARenderGiveExactlyOneMoreWithTheLatestValues)
{
    testsupport::IsolatedHome home;
    WatermarkBuilderScreen screen(1080, 1920, textDesign("Evening news"));
    QTimer gate;
    gate.setSingleShot(true);
    std::vector<double> sizes;
    screen.setRenderFunction([&](WatermarkRenderParams p, QString path) -> QCoro::Task<QSize> {
        sizes.push_back(p.fontSize);
        co_await qCoro(&gate, &QTimer::timeout);
        auto r = WatermarkRenderService::render(p, path);
        co_return co_await r;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.rendering() && sizes.size() == 1; }));
    for (int i = 1; i <= 6; ++i)
        screen.setFontSize(20 + i);
    gate.start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sizes.size() == 2; }));
    EXPECT_DOUBLE_EQ(sizes[1], 26);
    gate.start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.rendering(); }));
    EXPECT_EQ(screen.rendersStarted(), 2);
    // The first render was superseded by the second and is gone.
    EXPECT_EQ(rendersOnDisk(), 1);
    ASSERT_TRUE(screen.design().pngPath);
    EXPECT_TRUE(QFileInfo::exists(*screen.design().pngPath));
}

TEST(WatermarkBuilder, TypeRulesAndRefusals)
{
    testsupport::IsolatedHome home;
    WatermarkBuilderScreen screen(1080, 1920, std::nullopt); // no stored design: Text, empty
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.rendering() && screen.rendersStarted() == 0; }));
    EXPECT_EQ(screen.design().type, 2);
    EXPECT_EQ(screen.hint(), QStringLiteral("Add text or image →"));
    testsupport::spin(50);
    EXPECT_EQ(rendersOnDisk(), 0);

    screen.chooseType(0);
    EXPECT_EQ(screen.hint(), QStringLiteral("Pick an image →"));
    testsupport::run(screen.done());
    EXPECT_EQ(noticeOf(&screen), QStringLiteral("Pick an image first"));
    EXPECT_FALSE(screen.result());

    // Typing while the type is Image makes it Both.
    screen.applyText(QStringLiteral("Reporter desk"));
    EXPECT_EQ(screen.design().type, 1);

    // A picture that does not decode changes nothing and says so.
    const QString bad = home.path("bad.png");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();
    EXPECT_FALSE(testsupport::run(screen.loadImage(bad)));
    EXPECT_FALSE(screen.design().imagePath);
    EXPECT_EQ(noticeOf(&screen), QStringLiteral("Could not open that picture"));

    // Picking a picture while the type is Text makes it Both; Done keeps a copy of it.
    screen.chooseType(2);
    const QString pic = home.path("logo.png");
    QImage logo(200, 100, QImage::Format_ARGB32);
    logo.fill(QColor(0x21, 0x96, 0xF3));
    ASSERT_TRUE(logo.save(pic));
    ASSERT_TRUE(testsupport::run(screen.loadImage(pic)));
    EXPECT_EQ(screen.design().type, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.rendering(); }));
    testsupport::run(screen.done());
    ASSERT_TRUE(screen.result());
    const Json& r = *screen.result();
    EXPECT_EQ(r["type"], 1);
    EXPECT_TRUE(QString::fromStdString(r["imagePath"].get<std::string>()).startsWith(WatermarkPrefsService::safeDirPath()));
    EXPECT_GT(r["pngW"].get<int>(), 0);
    std::vector<std::string> keys;
    for (const auto& [k, v] : r.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "text", "textStyle", "textColor", "bgColor", "fontSize", "textMultiline",
                                              "photoLayout", "imageScale", "imagePath", "pngPath", "pngW", "pngH"}));
}

TEST(WatermarkBuilder, ManySliderMovesLeaveOneRenderAfterDone)
{
    testsupport::IsolatedHome home;
    auto screen = std::make_unique<WatermarkBuilderScreen>(1080, 1920, textDesign("Live", 2));
    screen->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->rendersStarted() >= 1 && !screen->rendering(); }));
    auto* font = screen->findChild<QSlider*>(QStringLiteral("wmSlider_Font"));
    ASSERT_TRUE(font);
    for (int i = 0; i < 20; ++i) {
        font->setValue(100 + i * 30);
        testsupport::spin(5);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->rendering(); }));
    EXPECT_NEAR(screen->design().fontSize, 12 + 148 * (100 + 19 * 30) / 1000.0, 1e-9);
    testsupport::run(screen->done());
    ASSERT_TRUE(screen->result());
    screen.reset();
    EXPECT_EQ(rendersOnDisk(), 1);

    // The next opening without a design starts from the remembered one; closing it
    // hands nothing back and removes what it rendered.
    WatermarkBuilderScreen again(1080, 1920, std::nullopt);
    ASSERT_TRUE(testsupport::waitUntil([&] { return again.rendersStarted() == 1 && !again.rendering(); }));
    EXPECT_EQ(again.design().text, QStringLiteral("Live"));
    EXPECT_EQ(again.design().textStyle, 2);
    EXPECT_EQ(rendersOnDisk(), 2);
    again.reject();
    EXPECT_FALSE(again.result());
}

TEST(WatermarkBuilder, Pictured)
{
    testsupport::IsolatedHome home;
    const QString pic = home.path("badge.png");
    QImage badge(160, 160, QImage::Format_ARGB32);
    badge.fill(Qt::transparent);
    {
        QPainter p(&badge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.setPen(Qt::NoPen);
        p.drawEllipse(badge.rect());
    }
    ASSERT_TRUE(badge.save(pic));
    struct Shot {
        const char* name;
        int type, style;
    };
    for (const Shot s : {Shot{"wm_builder_text_chip", 2, 0}, Shot{"wm_builder_text_shadow", 2, 1},
                         Shot{"wm_builder_text_outline", 2, 2}, Shot{"wm_builder_image", 0, 0}, Shot{"wm_builder_both", 1, 0}}) {
        Json design = textDesign("Evening news", s.style);
        design["type"] = s.type;
        if (s.type != 2)
            design["imagePath"] = pic.toStdString();
        WatermarkBuilderScreen screen(1080, 1920, design);
        screen.resize(600, 820);
        screen.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen.design().pngPath && !screen.rendering(); })) << s.name;
        EXPECT_TRUE(testsupport::saveShot(&screen, QString::fromLatin1(s.name)));
    }
    SpectrumColorDialog colours(QColor(0x33, 0x99, 0xFF, 200));
    colours.show();
    EXPECT_EQ(colours.color(), QColor(0x33, 0x99, 0xFF, 200));
    colours.alphaSlider()->setValue(128);
    EXPECT_EQ(colours.color().alpha(), 128);
    EXPECT_TRUE(testsupport::saveShot(&colours, QStringLiteral("wm_colour_dialog")));
}

// The designer in the light appearance and after Settings -> Appearance -> Dark, with a
// black text on a see-through chip: the page, bar and chips take the theme's tones, and
// the colour cells keep their names readable whatever colour they show.
TEST(WatermarkBuilder, ReadsInBothAppearances)
{
    testsupport::IsolatedHome home;
    for (const bool dark : {false, true}) {
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        Json design = textDesign("Evening news");
        design["textColor"] = 0xFF000000LL;
        design["bgColor"] = 0x00000000LL;
        WatermarkBuilderScreen screen(1080, 1920, design);
        screen.resize(600, 820);
        screen.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen.design().pngPath && !screen.rendering(); }));
        testsupport::expectReadable(&screen, dark ? QStringLiteral("look_watermark_builder_dark") : QStringLiteral("look_watermark_builder_light"));
    }
}
