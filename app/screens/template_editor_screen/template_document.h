#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include "app/services/endpoint_forms.h"

struct TemplateEditorArgs;
struct TemplateEditorState;

// The editor's link to stored templates: reading a record into the editor state, the
// template JSON written on save, and which of the six backend calls a save uses.
class TemplateDocument {
public:
    using Json = nlohmann::ordered_json;

    enum class SaveCall { createTemplate, updateTemplate, createUserTemplate, updateUserTemplate, agencyCreateFrame,
                          agencyUpdateFrame };

    // Reads the record's id, name, keywords, file URLs, catalogue place, canvas and
    // boxes. A box that cannot be read is left out and counted in `leftOutBoxes`; a body
    // that cannot be read sets `bodyUnreadable`; the boxes read before stay.
    static void parseExisting(const Json& record, TemplateEditorState& state);
    // The template JSON text of the state: boxes in ascending layer order.
    static QString generateJson(const TemplateEditorState& state);

    static SaveCall saveCall(const TemplateEditorArgs& args, const TemplateEditorState& state);
    // The fields and file parts of the save for that call.
    static TemplateForm saveForm(const TemplateEditorArgs& args, const TemplateEditorState& state);
    // What a successful save reports.
    static QString successMessage(SaveCall call, const Json& reply);
    // What a refused save reports.
    static QString failureMessage(const Json& reply);
    // Subcategories of the public category listing, each with its category's id and name.
    static Json subcategoriesOf(const Json& categories);
};
