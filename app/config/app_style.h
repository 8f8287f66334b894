#pragma once
// The widget style under the application's style sheet: the toolkit's own style, with the
// check box and radio button marks drawn in the theme's colours. The toolkit draws their
// frame a shade darker than the window: on a dark card an empty box was a black square,
// and on a light one its frame stood out 1.5:1. Dialog buttons stand in one order on every
// desktop: the way out first, then what the dialog does ("Cancel", then "Delete").

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Puts the style under the application once (before any style sheet is set).
    static void install();
};
