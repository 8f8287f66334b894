/*
 * Turns a stored template record into editor state, and the state back into the JSON text and form
 * fields of a save. parseExisting reads the plain fields first and the body last, so a broken body
 * still leaves the name, ids and URLs filled. Errors inside the body end here as a count or a flag
 * in the state instead of reaching the caller. On the way out saveCall picks the backend call, and
 * saveForm asks it again, so the state must not change between the two.
 */
#include "app/screens/template_editor_screen/template_document.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QFileInfo>

#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_editor_state.h"
#include "app/services/api_service.h"

using Json = TemplateDocument::Json;

namespace {

// Accepts an id stored as a number or as text holding one; an absent key gives no id.
std::optional<qint64> idOf(const Json& record, const char* key)
{
    const Json* v = jsonread::find(record, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return jsonread::parseInt(jsonread::qs(v->get<std::string>()));
    return jsonread::toIntLenient(v);
}

// Still graphics are PNG or WebP; anything else (or no extension) plays as a video.
bool isVideoPath(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return true;
    // Case does not matter: "a/Frame.PNG" gives "png" and counts as a still.
    const QString ext = path.mid(dot + 1).toLower();
    return ext != QLatin1String("png") && ext != QLatin1String("webp");
}

// The body as a map: a map as it is, JSON text of a map decoded. Throws when neither.
Json bodyOf(const Json& raw)
{
    if (raw.is_object())
        return raw;
    // Text that decodes to something other than a map throws here, which readBody turns into
    // `bodyUnreadable`.
    Json parsed = jsonread::parseDocument(jsonread::textForm(&raw).toStdString());
    jsonread::requireMap(parsed, "template_json");
    return parsed;
}

void readBoxes(const Json& body, TemplateEditorState& state)
{
    // "input" wins over "inputs". generateJson writes "inputs", so templates saved by this editor
    // are read through the fallback.
    const Json* list = jsonread::find(body, "input");
    if (!list)
        list = jsonread::find(body, "inputs");
    if (!list)
        return;
    // This throw ends the reading of the whole body, but a canvas size taken before it stays in
    // the state.
    if (!list->is_array())
        throw JsonReadError("input", std::string("expected a list, got ") + jsonread::kindName(*list));
    qDebug().noquote() << "[TemplateEditor] Found" << list->size() << "inputs";
    for (std::size_t i = 0; i < list->size(); ++i) {
        // The try stands inside the loop so that one bad entry costs only itself and the later
        // ones are still read.
        try {
            EditorElement e = EditorElement::fromTemplateInput((*list)[i], int(i));
            // The list position is the layer, the counterpart of generateJson writing the boxes in
            // layer order.
            e.order = int(i);
            qDebug().noquote() << QStringLiteral("[TemplateEditor] Parsed input[%1]: type=%2, name=%3")
                                      .arg(i)
                                      .arg(jsonread::textForm(jsonread::find((*list)[i], "type")), e.displayName);
            state.elements.push_back(std::move(e));
            // Follows the last box that was read: with indices 0, 1 and 2 read it ends at 4.
            state.nextElementNo = int(i) + 2;
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[TemplateEditor] ERROR parsing input[%1]: %2").arg(i).arg(error.what());
            ++state.leftOutBoxes;
        }
    }
}

void readBody(const Json& record, TemplateEditorState& state)
{
    const Json* raw = jsonread::find(record, "template_json");
    qDebug().noquote() << "[TemplateEditor] template_json type:" << (raw ? jsonread::kindName(*raw) : "null")
                       << ", isEmpty:" << (!raw || jsonread::textForm(raw).isEmpty());
    // No body counts as an empty template, not as an unreadable one: the canvas keeps its size and
    // no flag is set.
    if (!raw || jsonread::textForm(raw).isEmpty())
        return;
    try {
        const Json body = bodyOf(*raw);
        const Json* canvas = jsonread::find(body, "canvas");
        // Width and height are taken separately; one that cannot be read keeps the value the state
        // already had.
        if (canvas && canvas->is_object()) {
            if (auto w = jsonread::toRealLenient(jsonread::find(*canvas, "width")))
                state.canvasW = *w;
            if (auto h = jsonread::toRealLenient(jsonread::find(*canvas, "height")))
                state.canvasH = *h;
        }
        readBoxes(body, state);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[TemplateEditor] ERROR parsing template_json:" << error.what();
        state.bodyUnreadable = true;
    }
}

std::optional<MultipartFileData> filePart(const std::optional<QString>& name, const std::optional<QByteArray>& bytes)
{
    // A part needs both its name and its bytes; with only one of them no file is sent.
    if (!name || !bytes)
        return std::nullopt;
    return MultipartFileData{*name, *bytes};
}

} // namespace

void TemplateDocument::parseExisting(const Json& record, TemplateEditorState& state)
{
    if (!record.is_object()) {
        state.bodyUnreadable = true;
        return;
    }
    // Decides later between create and update: a record without a readable id is saved as a new
    // template.
    state.templateId = idOf(record, "id");
    state.name = jsonread::textForm(jsonread::find(record, "name"));
    state.keywords = jsonread::textForm(jsonread::find(record, "keywords"));
    state.thumbUrl = Env::fileUrl(jsonread::textForm(jsonread::find(record, "image_path")));
    const QString gfxPath = jsonread::textForm(jsonread::find(record, "gfx_path"));
    state.gfxUrl = Env::fileUrl(gfxPath);
    // Guarded because isVideoPath calls an empty path a video; without a graphic the state keeps
    // its own value.
    if (!gfxPath.isEmpty())
        state.isVideo = isVideoPath(gfxPath);
    state.subcategoryId = idOf(record, "subcategory_id");
    state.categoryId = idOf(record, "category_id");
    readBody(record, state);
}

QString TemplateDocument::generateJson(const TemplateEditorState& state)
{
    // The fraction is cut off, not rounded: 1080.9 is written as 1080.
    const auto w = static_cast<std::int64_t>(state.canvasW);
    const auto h = static_cast<std::int64_t>(state.canvasH);
    Json inputs = Json::array();
    for (const EditorElement& e : ElementOperations::byLayer(state))
        inputs.push_back(e.toTemplateInput());
    // The ordered JSON type keeps keys in insertion order, so the order of these lines is the
    // order in the text.
    Json doc = Json::object();
    // 1080 by 1920 gives "1080x1920".
    doc["size"] = std::to_string(w) + "x" + std::to_string(h);
    doc["name"] = state.name.trimmed().toStdString();
    doc["isvideo"] = state.isVideo;
    doc["description"] = "";
    doc["canvas"] = Json{{"width", w}, {"height", h}};
    doc["inputs"] = std::move(inputs);
    doc["img"] = "";
    doc["path"] = "";
    doc["hasAudio"] = false;
    doc["wipeinfo"] = Json{{"type", "none"}, {"timing", 0}};
    return QString::fromStdString(doc.dump());
}

TemplateDocument::SaveCall TemplateDocument::saveCall(const TemplateEditorArgs& args, const TemplateEditorState& state)
{
    const bool isNew = !state.templateId;
    // The agency flag is tested first, so it wins even when a user id is set as well.
    if (args.isAgencyFrame)
        return isNew ? SaveCall::agencyCreateFrame : SaveCall::agencyUpdateFrame;
    if (args.userId)
        return isNew ? SaveCall::createUserTemplate : SaveCall::updateUserTemplate;
    return isNew ? SaveCall::createTemplate : SaveCall::updateTemplate;
}

TemplateForm TemplateDocument::saveForm(const TemplateEditorArgs& args, const TemplateEditorState& state)
{
    TemplateForm form;
    form.name = state.name.trimmed();
    form.templateJson = generateJson(state);
    form.chromaJson = state.chromaJson;
    form.image = filePart(state.thumbName, state.thumbBytes);
    form.gfx = filePart(state.gfxName, state.gfxBytes);
    // Only the two catalogue calls carry subcategory and keywords; the user and agency forms leave
    // those fields untouched.
    switch (saveCall(args, state)) {
    case SaveCall::createTemplate:
        form.subcategoryId = state.subcategoryId;
        form.keywords = state.keywords.trimmed();
        break;
    case SaveCall::updateTemplate:
        form.subcategoryId = state.subcategoryId;
        // Tells an update outright that the template has no subcategory; a create has no earlier
        // one to clear.
        form.clearSubcategory = !state.subcategoryId;
        form.keywords = state.keywords.trimmed();
        break;
    default: break;
    }
    return form;
}

QString TemplateDocument::successMessage(SaveCall call, const Json& reply)
{
    // The fixed text replaces whatever message the reply to this call carries.
    if (call == SaveCall::createTemplate)
        return QStringLiteral("Saved as draft. Publish it to make it live.");
    const QString message = reply.is_object() ? jsonread::textForm(jsonread::find(reply, "message")) : QString();
    return message.isEmpty() ? QStringLiteral("Saved") : message;
}

QString TemplateDocument::failureMessage(const Json& reply)
{
    const QString message = reply.is_object() ? jsonread::textForm(jsonread::find(reply, "message")) : QString();
    return message.isEmpty() ? QStringLiteral("Save failed") : message;
}

Json TemplateDocument::subcategoriesOf(const Json& categories)
{
    Json out = Json::array();
    if (!categories.is_array())
        return out;
    for (const Json& category : categories) {
        if (!category.is_object())
            continue;
        const Json* subs = jsonread::find(category, "subcategories");
        if (!subs || !subs->is_array())
            continue;
        for (const Json& sub : *subs) {
            if (!sub.is_object())
                continue;
            Json copy = sub;
            // Overwrites a "category_id" the entry already had. A category with id 3 and two
            // subcategories yields two entries, both with "category_id" 3; without an id the key
            // is still there, holding null.
            copy["category_id"] = category.contains("id") ? category["id"] : Json();
            copy["category_name"] = category.contains("name") ? category["name"] : Json();
            out.push_back(std::move(copy));
        }
    }
    return out;
}
