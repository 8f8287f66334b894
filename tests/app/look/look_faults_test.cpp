// The app's theme as tarnwickapp applies it (the test main applies it too): buttons of
// each variant, chips and icon labels drawn readable, and the picture checks catching a
// fill under a button's own text colour, an icon's name shown as words and cut text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/screens/user_panel/futuristic_bottom_bar.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/themed_style.h"
#include "support/event_wait.h"
#include "support/ink_contrast.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"

namespace {

struct ButtonCase {
    const char* what;
    const char* variant; // empty: the default filled button
    const char* ownSheet;
    bool checked;
    bool readable;
};

} // namespace

TEST(AppLook, ButtonsOfEveryVariantReadAsDrawnAndAFillUnderAButtonsOwnColourIsCaught)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "the test main applies the app's theme";
    const QString primary = AppTheme::current().colors.primary.name();
    const QString ownColour = QStringLiteral("color:%1;").arg(primary);
    const ButtonCase cases[] = {
        {"filled", "", "", false, true},
        {"own text colour, no variant: primary on primary", "", "", false, false},
        {"own text colour on a text button", "text", "", false, true},
        {"own text colour on an outlined button", "outlined", "", false, true},
        {"tonal", "tonal", "", false, true},
        {"danger", "danger", "", false, true},
        {"danger text", "dangerText", "", false, true},
        {"chip off", "chip", "", false, true},
        {"chip on", "chip", "", true, true},
        {"tab off", "tab", "", false, true},
        {"tab on", "tab", "", true, true},
    };
    for (const ButtonCase& c : cases) {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Approve"), &window);
        if (*c.variant)
            button->setProperty("variant", c.variant);
        const bool ownText = QString::fromLatin1(c.what).startsWith(QLatin1String("own text"));
        if (ownText)
            button->setStyleSheet(ownColour);
        button->setCheckable(c.checked || QString::fromLatin1(c.variant) == QLatin1String("chip"));
        button->setChecked(c.checked);
        layout->addWidget(button);
        window.resize(240, 80);
        window.show();
        testsupport::spin(20);
        EXPECT_EQ(testsupport::lookFaults(&window).isEmpty(), c.readable) << c.what << ": " << testsupport::lookFaults(&window).join(", ").toStdString();
    }
}

TEST(AppLook, IconLabelsDrawTheirGlyphAndANameInTheTextFontIsCaught)
{
    ASSERT_FALSE(MaterialIcon::family().isEmpty()) << "the icon font of setup-deps is installed";
    QWidget window;
    // Style sheets of a screen around the icons give the text its size and weight.
    window.setStyleSheet(QStringLiteral("QLabel { font-size: 13px; } QPushButton { font-weight: 600; }"));
    auto* layout = new QVBoxLayout(&window);
    QLabel* icon = MaterialIcon::label(QStringLiteral("chevron_left"), 24, QString(), &window);
    auto* button = new QPushButton(&window);
    MaterialIcon::apply(button, QStringLiteral("sync"), 20);
    button->setProperty("variant", "text");
    layout->addWidget(icon);
    layout->addWidget(button);
    window.resize(200, 120);
    window.show();
    testsupport::spin(20);
    EXPECT_EQ(testsupport::lookFaults(&window).join(", "), QString());
    EXPECT_LT(icon->sizeHint().width(), 40) << "one glyph, not the word";

    auto* name = new QLabel(QStringLiteral("more_vert"), &window);
    layout->addWidget(name);
    name->show();
    testsupport::spin(20);
    EXPECT_EQ(testsupport::lookFaults(&window).join(", "), QStringLiteral("icon name: more_vert (QLabel)"));
}

TEST(AppLook, CutTextIsCaught)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Keep this whole sentence in view"), &window);
    label->setGeometry(0, 0, 60, 30);
    window.resize(200, 60);
    window.show();
    testsupport::spin(20);
    EXPECT_EQ(testsupport::lookFaults(&window).join(", "), QStringLiteral("cut: Keep this whole sentence in view"));
}

// Check box and radio marks stand out from the card they sit on (3:1, as icons) in both
// appearances, empty, set and half set; the dark toolkit's empty box was a black square.
TEST(AppLook, CheckMarksStandOutFromTheirCardInBothAppearances)
{
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        const ThemeColors& c = AppTheme::current().colors;
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
            for (const bool radio : {false, true}) {
                if (radio && state == Qt::PartiallyChecked)
                    continue;
                QFrame card;
                card.setProperty("card", true);
                auto* layout = new QHBoxLayout(&card);
                QAbstractButton* mark = nullptr;
                if (radio) {
                    auto* r = new QRadioButton(&card);
                    r->setChecked(state == Qt::Checked);
                    mark = r;
                } else {
                    auto* box = new QCheckBox(&card);
                    box->setTristate(true);
                    box->setCheckState(state);
                    mark = box;
                }
                layout->addWidget(mark);
                card.resize(80, 60);
                card.show();
                testsupport::spin(20);
                const QImage drawn = card.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QRect area(mark->mapTo(&card, QPoint(0, 0)), mark->size());
                double best = 1.0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        best = std::max(best, testsupport::contrastRatio(drawn.pixel(x, y), c.surfaceContainer.rgb()));
                EXPECT_GE(best, 3.0) << (dark ? "dark" : "light") << (radio ? " radio " : " check box ") << int(state);
            }
        }
    }
    AppTheme::apply(before);
}

namespace {

struct ReadingCase {
    const char* what;
    const char* sheet; // the window's own style sheet, over the app's
    testsupport::InkKind kind;
    bool readable;
    const char* words = "HD 1280 x 720"; // what a text case's button says
    bool thin = false; // an icon of hairline strokes, covering no pixel fully
};

// A window holding one thing to read, as `make` builds it, with `sheet` over the theme.
template <class Make>
testsupport::ReadingReport readWindow(const ReadingCase& c, Make make)
{
    QWidget window;
    window.setStyleSheet(QString::fromLatin1(c.sheet));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(make(&window));
    window.resize(320, 120);
    window.show();
    testsupport::spin(20);
    return testsupport::readingFaults(&window);
}

} // namespace

// The reading check judges the strokes of each text, placeholder and icon against the
// ground right around them: a bright border round faint text, the old check's passing
// case, is a fault, and so is a faint placeholder or an icon in a button.
TEST(AppLook, TheReadingCheckJudgesEachMarksOwnStrokes)
{
    const ReadingCase cases[] = {
        {"dark text on a dark fill inside a bright border", "QPushButton { background: #353D48; color: #013257;"
         " border: 2px solid #9CCAFF; border-radius: 10px; padding: 6px 12px; }", testsupport::InkKind::text, false},
        {"light text on the same fill and border", "QPushButton { background: #353D48; color: #F0F0F0;"
         " border: 2px solid #9CCAFF; border-radius: 10px; padding: 6px 12px; }", testsupport::InkKind::text, true},
        {"faint placeholder", "QLineEdit { background: #FFFFFF; color: #000000; border: 2px solid #000000; }"
         "", testsupport::InkKind::placeholder, false},
        {"faint icon in a button", "QPushButton { background: #FFFFFF; border: 2px solid #000000; }", testsupport::InkKind::icon, false},
        {"dark icon in a button", "QPushButton { background: #FFFFFF; border: 2px solid #000000; }", testsupport::InkKind::icon, true},
        // Hairlines half a pixel wide: ink that reads 7.8:1 where it covers a pixel
        // fully, yet no pixel is more than half covered, and what shows is a light grey.
        {"dark icon of hairline strokes", "QPushButton { background: #FFFFFF; border: 2px solid #000000; }",
         testsupport::InkKind::icon, false, "", true},
        // A colour emoji shows its own colours, not the pen's: the yellow sparkles read
        // 1.3:1 on white as ink, and only the words beside them are judged.
        {"colour emoji beside dark words", "QPushButton { background: #FFFFFF; color: #202020; border: none; padding: 6px 12px; }",
         testsupport::InkKind::text, true, "\u2728 Animation"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ReadingReport report = readWindow(c, [&](QWidget* parent) -> QWidget* {
            if (c.kind == testsupport::InkKind::placeholder) {
                auto* field = new QLineEdit(parent);
                QPalette palette = field->palette();
                palette.setColor(QPalette::PlaceholderText, QColor(0xB0, 0xB0, 0xB0));
                field->setPalette(palette);
                field->setPlaceholderText(QStringLiteral("Search the stories"));
                return field;
            }
            auto* button = new QPushButton(c.kind == testsupport::InkKind::icon ? QString() : QString::fromUtf8(c.words), parent);
            if (c.kind == testsupport::InkKind::icon) {
                QPixmap glyph(24, 24);
                glyph.fill(Qt::transparent);
                QPainter p(&glyph);
                if (c.thin) {
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 0.5, Qt::SolidLine, Qt::FlatCap));
                    for (const double y : {6.5, 11.5, 16.5})
                        p.drawLine(QPointF(4, y), QPointF(20, y));
                } else {
                    p.fillRect(QRect(4, 4, 16, 16), c.readable ? QColor(0x30, 0x30, 0x30) : QColor(0xC8, 0xC8, 0xC8));
                }
                p.end();
                button->setIcon(QIcon(glyph));
                button->setIconSize(QSize(24, 24));
            }
            return button;
        });
        const testsupport::InkWorst& worst = c.kind == testsupport::InkKind::text ? report.text
            : c.kind == testsupport::InkKind::placeholder                          ? report.placeholder
                                                                                    : report.icon;
        EXPECT_TRUE(worst.seen) << report.summary().toStdString();
        EXPECT_EQ(report.faults.isEmpty(), c.readable) << report.faults.join(QStringLiteral("; ")).toStdString();
    }
}
// A field's placeholder and its leading icon read in the theme in force after a switch of
// appearance as the root view makes it: both stayed in the old theme's colours (1.3-1.4:1
// in light after dark).
TEST(AppLook, PlaceholdersFollowASwitchOfAppearance)
{
    const ThemeData before = AppTheme::current();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Search by name, phone or email"));
    field->addAction(ScreenIcons::lock(AppTheme::current().colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    field->setClearButtonEnabled(true);
    layout->addWidget(field);
    window.resize(360, 80);
    window.show();
    testsupport::spin(20);
    for (const bool dark : {true, false, true}) {
        const auto change = ThemedStyle::begin();
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        ThemedStyle::end(change);
        testsupport::spin(20);
        const testsupport::ReadingReport report = testsupport::readingFaults(&window);
        ASSERT_TRUE(report.placeholder.seen) << report.summary().toStdString();
        EXPECT_GE(report.placeholder.ratio, 4.5) << (dark ? "dark" : "light");
        ASSERT_TRUE(report.icon.seen) << report.summary().toStdString();
        EXPECT_GE(report.icon.ratio, 3.0) << (dark ? "dark" : "light");
    }
    AppTheme::apply(before);
}

// The side menu's entries as the user panel draws them, each symbol judged as an icon in
// both appearances: the outlined Projects and Favourites symbols are hairlines at the
// menu's 18 px.
TEST(AppLook, TheSideMenuSymbolsStandOutInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        QWidget window;
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        for (const PanelNavItem& item : FuturisticBottomBar::navItems())
            column->addWidget(new PanelMenuButton(item.outlined, item.label, PanelMenuButton::Look{18, 13, 400, 18, 38}, &window));
        window.resize(240, 260);
        window.show();
        testsupport::spin(20);
        const testsupport::ReadingReport report = testsupport::readingFaults(&window);
        std::cout << (dark ? "dark: " : "light: ") << report.summary().toStdString() << "\n";
        EXPECT_TRUE(report.icon.seen) << report.summary().toStdString();
        EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QStringLiteral("\n")).toStdString();
    }
    AppTheme::apply(AppTheme::buildLight());
}
