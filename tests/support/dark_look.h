#pragma once
// The dark appearance for the widgets a test builds, as the app shows them after
// Settings -> Appearance -> Dark, and one look at a screen in it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "support/event_wait.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"
#include "support/test_paths.h"

namespace testsupport {

// The dark theme of the app and the dark colours of the live studio, for as long as the
// object lives (what is built meanwhile is built dark); the look before comes back
// afterwards.
class AppearanceScope {
public:
    AppearanceScope(const ThemeData& data, ThemeMode mode)
    {
        AppTheme::apply(data);
        LivePalette::followMode(mode);
    }
    ~AppearanceScope()
    {
        LivePalette::followMode(liveMode_);
        AppTheme::setCurrent(theme_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        qApp->setStyleSheet(sheet_);
    }
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;

private:
    const ThemeData theme_ = AppTheme::current();
    const QPalette palette_ = QApplication::palette();
    const QFont font_ = QApplication::font();
    const QString sheet_ = qApp->styleSheet();
    const ThemeMode liveMode_ = LivePalette::currentMode();
};

class DarkAppearance : public AppearanceScope {
public:
    DarkAppearance() : AppearanceScope(AppTheme::buildDark(), ThemeMode::dark) {}
};

// The light appearance for a scope, whatever the test started in.
class LightAppearance : public AppearanceScope {
public:
    LightAppearance() : AppearanceScope(AppTheme::buildLight(), ThemeMode::light) {}
};

// The dark appearance when `dark`, else the light one, for a scope: for a case that
// runs once in each.
inline std::unique_ptr<AppearanceScope> appearance(bool dark)
{
    if (dark)
        return std::make_unique<DarkAppearance>();
    return std::make_unique<LightAppearance>();
}

// The share of a widget's pixels drawn within a few steps of `fill`: how much of a chip or
// button its ground takes, for telling a filled one from the others.
inline double shareDrawnIn(QWidget* widget, const QColor& fill)
{
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (drawn.isNull())
        return 0.0;
    int inFill = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            inFill += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) <= 12;
        }
    return double(inFill) / double(drawn.width() * drawn.height());
}

// How many pixels of the icon, drawn at `side`, are inked (more than half opaque).
inline int inkedPixels(const QIcon& icon, int side = 24)
{
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 128;
    return count;
}

// Every text run, placeholder and icon on `root` by its own pixels against the ground
// around them (4.5:1 text, 3:1 large text and icons): each fault fails the test. The
// lowest figures go as one line into <build>/screenshots/screens_contrast.txt and the
// picture into <build>/screenshots/<shot>.png.
inline ReadingReport expectReadable(QWidget* root, const QString& shot)
{
    settle();
    const ReadingReport contrast = readingFaults(root);
    EXPECT_TRUE(contrast.faults.isEmpty()) << shot.toStdString() << ":\n  " << contrast.faults.join(QStringLiteral("\n  ")).toStdString();
    const QString dir = QString::fromStdString((buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/screens_contrast.txt"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(QStringLiteral("%1: %2\n").arg(shot, contrast.summary()).toUtf8());
    EXPECT_TRUE(saveShot(root, shot)) << shot.toStdString();
    return contrast;
}

} // namespace testsupport
