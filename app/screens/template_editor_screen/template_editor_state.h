#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/editor_element.h"

// How the template editor was opened: which record, for whom, and so which backend call
// saves it.
struct TemplateEditorArgs {
    std::shared_ptr<const nlohmann::ordered_json> existingTemplate; // the record being edited, or none
    std::optional<qint64> categoryId;                                // presets of a new server template
    std::optional<qint64> subcategoryId;
    std::optional<qint64> userId; // set: a user template of this user
    bool isAgencyFrame = false;
};

// The one state of the template editor, shared by its toolbar, canvas, panel, layer
// list and the opening and saving of templates. Geometry is in template pixels.
struct TemplateEditorState {
    QString name;
    QString keywords;
    std::optional<qint64> templateId; // the stored record being edited
    std::optional<QString> thumbUrl;  // absolute URLs of the stored files
    std::optional<QString> gfxUrl;
    std::optional<QByteArray> thumbBytes; // a new thumbnail, uploaded on save
    std::optional<QString> thumbName;
    std::optional<QByteArray> gfxBytes; // a new graphics file, uploaded on save
    std::optional<QString> gfxName;
    bool isVideo = true;
    std::optional<QString> chromaJson;
    double canvasW = 1280;
    double canvasH = 720;
    std::vector<EditorElement> elements; // insertion order; layers by `order`
    std::optional<QString> selectedId;
    int nextElementNo = 1;
    std::shared_ptr<const nlohmann::ordered_json> categories;    // list of category maps
    std::shared_ptr<const nlohmann::ordered_json> subcategories; // each with category_id / category_name
    std::optional<qint64> categoryId;
    std::optional<qint64> subcategoryId;
    bool webEnvReady = false; // the page canvas's web view environment exists
    bool webFailed = false;   // the page canvas cannot be used
    bool webReady = false;    // the page reported ready
    bool gfxTapToPlay = false;
    std::optional<QString> gfxTempPath; // removed when the editor closes
    std::map<QString, QByteArray> previewImages; // box id -> preview picture bytes
    std::map<QString, QString> previewTexts;     // box id -> sample text
    bool saving = false;
    int panelRev = 0;
    // Boxes of the opened record that could not be read (and whether its body could not
    // be read at all); a save asks before it stores the template without them.
    int leftOutBoxes = 0;
    bool bodyUnreadable = false;

    // The first box with the selected id, or null.
    EditorElement* selectedElement();
    const EditorElement* selectedElement() const;
    EditorElement* find(const QString& id);
    // "panel_" + selected id + "_" + panelRev: a new key rebuilds the side panel.
    QString panelKey() const;
    bool hasLeftOutContent() const { return leftOutBoxes > 0 || bodyUnreadable; }
};
