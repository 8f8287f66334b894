#pragma once

#include <functional>
#include <memory>

class QObject;
class QString;
class QWidget;

// Styles that follow the theme in force, also when it changes while a page is shown.
//
// set(): a style sheet written for the light theme. Every colour it names is shown as
// the theme in force shows it (AppTheme::inkCss), and the names "@primary",
// "@onSurface", "@onSurfaceVariant", "@surface", "@surfaceContainer",
// "@surfaceContainerHigh", "@outline", "@outlineVariant", "@error", "@onPrimary", "@success",
// "@primaryContainer", "@onPrimaryContainer", "@secondaryContainer" and
// "@onSecondaryContainer" stand for the theme's own colours of those roles ("@primary/35":
// the same at 35 % opacity). The widget
// keeps the text and gets it applied again whenever the theme changes.
//
// follow(): for what a style sheet cannot carry (a tint, a painter's colours): runs
// `restyle` now and after every theme change while `owner` lives.
namespace ThemedStyle {

// A widget whose dynamic property of this name is true has a look of its own (the live
// studio's desk): a theme change leaves it and everything inside it, its own windows
// included, as they are; a widget inside whose property is false is in the theme's look
// again, with everything inside it.
inline constexpr char kOwnLook[] = "themedOwnLook";

void set(QWidget* widget, const QString& lightCss);
void follow(QObject* owner, std::function<void()> restyle);
// The style sheet text as the theme in force shows it.
QString resolve(const QString& lightCss);
// A theme change as the root view makes it: begin() before the new theme is applied,
// end() after. Every style set here is applied again; style sheets and palettes that a
// page built from the old theme's role colours (and did not set again meanwhile) get the
// new theme's colours of the same roles.
struct Change;
std::shared_ptr<Change> begin();
void end(const std::shared_ptr<Change>& change);

} // namespace ThemedStyle
