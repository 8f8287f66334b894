#pragma once
// Draws text boxes, text items and ticker strips into transparent PNG files for the
// native compositors, which never lay out text themselves, and tells whether a text
// needs right-to-left layout.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

class QImage;
class QPainter;
struct TemplateJson;
struct TextDataItem;

// Everything one text box is drawn with.
struct TextStyle {
    QString fontFamily;            // a font list; only the part before the first comma counts
    bool italic = false;
    int fontWeight = 400;          // 100..900
    bool multiLine = false;
    double fontSize = 30;          // pixels
    double boxWidth = 1;
    double boxHeight = 1;
    double lineHeight = 1;         // factor of the font size
    bool shadowEnabled = false;
    std::uint32_t shadowColor = 0x80000000u; // ARGB
    double shadowBlur = 0;
    double shadowDx = 0;
    double shadowDy = 0;
    bool strokeEnabled = false;
    std::uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 0;        // the outline shows this wide outside the glyphs
    QString text;
    QString align = QStringLiteral("center"); // left/start, right/end, center/justify
    std::uint32_t color = 0xFFFFFFFFu;
};

// One ticker strip (one line, optional icon before or after the text).
struct ScrollTextStyle {
    bool bold = false;
    QString fontFamily;
    std::optional<QString> iconPath;
    QString iconPosition = QStringLiteral("start"); // "start" or "end"
    bool italic = false;
    double fontSize = 28;
    double stripHeight = 48;
    QString text;
    std::uint32_t color = 0xFFFFFFFFu;
};

// Per text input (index in the body's input list) the PNG paths of its items, in item order.
struct TextRenderResult {
    std::map<int, QStringList> paths;
};

class TextRenderer {
public:
    // No side of a text picture is larger than this, whatever the template asks for.
    static constexpr int kMaxSide = 8192;

    static bool containsRtl(const QString& text);

    // Writes `folder`/`fileName` and gives its path; throws std::runtime_error when the
    // picture cannot be encoded or written. `maxWidth`/`maxHeight` cap the box (the
    // canvas size of the caller); kMaxSide always applies.
    static QCoro::Task<QString> renderTextToPng(QString fileName, QString folder, TextStyle style, int maxWidth = kMaxSide,
                                                int maxHeight = kMaxSide);
    // A text item in a box of the template, scaled to the output picture.
    static QCoro::Task<QString> renderTextItemToPng(QString fileName, bool multiLine, TextDataItem item, QString folder,
                                                    double boxHeight, double boxWidth, double scaleX, double scaleY,
                                                    int maxWidth = kMaxSide, int maxHeight = kMaxSide);
    // Every non-blank item of every text input as "text_<input>_<item>.png"; one failing
    // item is left out, never the whole run.
    static QCoro::Task<TextRenderResult> renderAllTextInputs(QString folder, TemplateJson body, double scaleX, double scaleY);
    // Text stickers reach the native side as pictures of the sticker builder.
    static QCoro::Task<QStringList> renderAllStickerTexts();
    // "scroll_text.png" in `folder`: as wide as the text needs, as high as the strip.
    static QCoro::Task<QString> renderScrollTextPng(QString folder, ScrollTextStyle style);

    // The picture renderTextToPng writes, without the font preparation.
    static QImage renderImage(const TextStyle& style, int maxWidth = kMaxSide, int maxHeight = kMaxSide);
    static QImage renderScrollImage(const ScrollTextStyle& style);
    // Draws the box onto a painter whose origin is the box's top-left corner.
    static void paintText(QPainter& painter, const TextStyle& style);

    // Waits until `family` (a single family) can be drawn; a font that cannot be had is
    // logged and left to the fallback face.
    static QCoro::Task<void> prepareFont(QString family);
    // The natural width of `text` laid out on one line, left to right, as paintText draws it.
    static double lineWidth(const QString& text, const QString& family, double fontSize, int fontWeight);
    // Encodes `image` as PNG and writes `folder`/`fileName` whole (parents created); gives
    // the path. Throws "Failed to encode <what> for <fileName>" or a write failure.
    static QString writePng(const QImage& image, const QString& folder, const QString& fileName,
                            const QString& what = QStringLiteral("PNG"));

    // 450 gives 400, 0 and below give 100, 1000 and above give 900.
    static int fontWeightFromInt(int weight);
    // The family before the first comma, trimmed.
    static QString primaryFamily(const QString& fontList);
};
