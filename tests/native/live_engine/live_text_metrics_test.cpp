#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include "live/text/text_font.h"

using namespace tarnwicklive;

// The application sizes its text boxes, tickers and stamps with QFontMetricsF; the engine
// draws them from the FreeType face. Both must agree on a line's ascent and descent.
TEST(LiveTextMetrics, AscentAndDescentAgreeWithTheApplicationsMetrics)
{
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        ASSERT_GE(id, 0) << file;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        ASSERT_FALSE(families.isEmpty());
        for (int px : {14, 28, 48, 96}) {
            QFont qfont(families.front());
            qfont.setPixelSize(px);
            qfont.setBold(std::string_view(file).find("Bold") != std::string_view::npos);
            const QFontMetricsF metrics(qfont);
            const TextFont font(std::string("file:") + file, false, static_cast<float>(px));
            EXPECT_NEAR(font.ascent(), metrics.ascent(), 0.5) << file << " " << px;
            EXPECT_NEAR(font.descent(), metrics.descent(), 0.5) << file << " " << px;
        }
        QFontDatabase::removeApplicationFont(id);
    }
}
