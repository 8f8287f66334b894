/*
 * Turns the template editor's state into script statements, handed back as strings for the caller
 * to send to the page. The builders for boxes take the visible boxes of one kind in layer order,
 * write them as JSON and wrap that in a call. The page is told of a box by its position in this
 * filtered list, with text boxes and the rest counted apart, so showing, hiding or reordering
 * boxes can shift the positions that earlier statements named. Nothing is kept between calls.
 */
#include "app/screens/template_editor_screen/template_page_statements.h"

#include <nlohmann/json.hpp>

#include "app/models/editor_element.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_editor_state.h"
#include "app/utils/js_literal.h"

using Json = nlohmann::ordered_json;

namespace {

// The JSON library works in UTF-8 and its dump() throws on other bytes; toStdString() gives UTF-8.
std::string pageUtf8(const QString& s) { return s.toStdString(); }

// Zero and negative times count as unset: 0 gives the fallback, 1 is kept as it is.
int pageMsOr(int ms, int fallback) { return ms < 1 ? fallback : ms; }

// With `texts` false every type but text passes, so a type added later lands among the
// placeholders.
std::vector<EditorElement> pageVisibleOfKind(const TemplateEditorState& state, bool texts)
{
    std::vector<EditorElement> out;
    for (EditorElement& e : ElementOperations::byLayer(state))
        if (e.visible && (e.type == EditorElementType::text) == texts)
            out.push_back(std::move(e));
    return out;
}

// JSON has backslashes of its own, for instance before a quote inside a text, so it is escaped
// once more for the script string around it.
QString pageJson(const Json& value) { return JsLiteral::escape(QString::fromStdString(value.dump())); }

} // namespace

QString TemplatePageStatements::initTemplate(const TemplateEditorState& state)
{
    Json inputs = Json::array();
    int index = 0;
    // inputIndex counts the same filtered list that textInput() searches, so both name a box by
    // the same number.
    for (const EditorElement& e : pageVisibleOfKind(state, true)) {
        inputs.push_back({{"type", "textinput"},
                          {"inputIndex", index++},
                          {"x", e.x},
                          {"y", e.y},
                          {"w", e.w},
                          {"h", e.h},
                          {"animation", pageUtf8(e.animation)},
                          {"inTimeMs", pageMsOr(e.inTimeMs, kDefaultInMs)},
                          {"stayTimeMs", pageMsOr(e.stayTimeMs, kDefaultStayMs)}});
    }
    // The casts drop a fraction: a side of 1080.5 is sent as 1080.
    const Json templ{{"canvasWidth", qint64(state.canvasW)}, {"canvasHeight", qint64(state.canvasH)}, {"inputs", inputs}};
    return QStringLiteral("HostBridge.initTemplate('") + pageJson(templ) + QStringLiteral("');");
}

QStringList TemplatePageStatements::placeholders(const TemplateEditorState& state)
{
    const std::vector<EditorElement> boxes = pageVisibleOfKind(state, false);
    Json list = Json::array();
    // The index is that of the filtered list: with a hidden box between two visible ones, these
    // get 0 and 1. The loop below uses the same index, which ties each picture to its placeholder.
    for (size_t i = 0; i < boxes.size(); ++i)
        list.push_back({{"inputIndex", i}, {"x", boxes[i].x}, {"y", boxes[i].y}, {"w", boxes[i].w}, {"h", boxes[i].h}});
    QStringList out{QStringLiteral("CanvasCompositor.setVideoPlaceholders(") + pageJson(list) + QStringLiteral(");")};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto it = state.previewImages.find(boxes[i].id);
        // Whatever the picture's format, the page reads it by its bytes.
        const QString picture = it == state.previewImages.end()
            ? QStringLiteral("null")
            : QStringLiteral("'data:image/png;base64,") + QString::fromLatin1(it->second.toBase64()) + QLatin1Char('\'');
        // The index is filled in first and the picture last, so the picture's text is not searched
        // for place markers.
        out << QStringLiteral("HostBridge.updateVideoPreview(%1, %2);").arg(i).arg(picture);
    }
    return out;
}

// The position comes from `state`, matched by id, while the geometry and style come from `box`, so
// a caller's edited copy is sent as it stands. A box whose id is not among the visible texts gives
// no statement.
std::optional<QString> TemplatePageStatements::textInput(const TemplateEditorState& state, const EditorElement& box)
{
    if (box.type != EditorElementType::text || !box.visible)
        return std::nullopt;
    int index = 0;
    bool found = false;
    for (const EditorElement& e : pageVisibleOfKind(state, true)) {
        if (e.id == box.id) {
            found = true;
            break;
        }
        ++index;
    }
    if (!found)
        return std::nullopt;
    const Json style{{"x", box.x},
                     {"y", box.y},
                     {"w", box.w},
                     {"h", box.h},
                     {"textColor", pageUtf8(box.textColor)},
                     {"textType", pageUtf8(box.textType)},
                     {"fontFamily", pageUtf8(box.fontFamily + QStringLiteral(", sans-serif"))},
                     {"fontSize", box.fontSize},
                     {"lineHeight", box.lineHeight},
                     {"textAlign", pageUtf8(box.textAlign)},
                     {"animation", pageUtf8(box.animation)},
                     {"inTimeMs", pageMsOr(box.inTimeMs, kDefaultInMs)},
                     {"stayTimeMs", pageMsOr(box.stayTimeMs, kDefaultStayMs)},
                     {"fontWeight", box.fontWeight},
                     {"isItalic", box.isItalic},
                     {"editing", true},
                     {"strokeEnabled", box.strokeEnabled},
                     {"strokeColor", pageUtf8(box.strokeColor)},
                     {"strokeWidth", box.strokeWidth},
                     {"shadowEnabled", box.shadowEnabled},
                     {"shadowColor", pageUtf8(box.shadowColor)},
                     {"shadowBlur", box.shadowBlur},
                     {"shadowDx", box.shadowDx},
                     {"shadowDy", box.shadowDy}};
    const auto sample = state.previewTexts.find(box.id);
    const QString text = sample == state.previewTexts.end() ? QString() : sample->second;
    return QStringLiteral("HostBridge.updateTextInput(") + QString::number(index) + QStringLiteral(", '")
        + JsLiteral::escape(text) + QStringLiteral("', '") + pageJson(style) + QStringLiteral("');");
}

QStringList TemplatePageStatements::allTexts(const TemplateEditorState& state)
{
    QStringList out;
    // Each call searches the list again for its index, so the work grows with the square of the
    // number of text boxes.
    for (const EditorElement& e : pageVisibleOfKind(state, true))
        if (auto s = textInput(state, e))
            out << *s;
    return out;
}

QString TemplatePageStatements::loadGfx(const QString& url, bool isVideo)
{
    return (isVideo ? QStringLiteral("CanvasCompositor.loadGfxVideo('") : QStringLiteral("CanvasCompositor.loadGfxImage('"))
        + JsLiteral::escape(url) + QStringLiteral("');");
}

QString TemplatePageStatements::loadFont(const QString& family, const QByteArray& fontFile, int weight, bool italic)
{
    // Base64 has no quote or backslash, so the file data needs no escaping; the family name does.
    return QStringLiteral("HostBridge.loadFont('") + JsLiteral::escape(family) + QStringLiteral("', '")
        + QString::fromLatin1(fontFile.toBase64()) + QStringLiteral("', ") + QString::number(weight) + QStringLiteral(", '")
        + (italic ? QStringLiteral("italic") : QStringLiteral("normal")) + QStringLiteral("');");
}

QString TemplatePageStatements::showCheckerboard(bool on)
{
    return on ? QStringLiteral("CanvasCompositor.showCheckerboard = true;")
              : QStringLiteral("CanvasCompositor.showCheckerboard = false;");
}
