#pragma once
// One step of a project: a template filled in by the user, the step's own music and
// voice-over, switches that hide the project-wide overlays, and its stickers.

#include "app/models/json_read.h"
#include "app/models/sticker_item.h"
#include "app/models/template_model.h"
#include "app/models/video_split_data.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct StepData {
    Json templateSource;                 // the source map as received, written back unchanged
    TemplateModel template_;             // parsed from templateSource; its inputs hold the edit state
    QString templateId;
    std::optional<QString> bgMusicPath;
    double bgMusicVolume = 0.3;
    std::optional<AudioSplitData> bgSplitData;
    std::optional<QString> voiceOverPath;
    double voiceOverVolume = 1.0;
    std::optional<AudioSplitData> voSplitData;
    bool logoVisible = true;
    bool scrollVisible = true;
    bool exclusiveVisible = true;
    bool timestampVisible = true;
    bool lbandVisible = true;
    QStringList hiddenLbandIds;
    std::vector<StickerItem> stickers;

    StepData(Json templateSource, TemplateModel templ, QString templateId);

    // The template's input boxes (template_.json.inputs).
    std::vector<TemplateInput>& inputs() { return template_.json.inputs; }
    const std::vector<TemplateInput>& inputs() const { return template_.json.inputs; }

    // Throws JsonReadError; no partial step is produced.
    static StepData fromJson(const Json& map);
    Json toJson() const;
    // An independent deep copy with new media item ids; in-memory thumbnails carried over.
    StepData duplicate() const;

    // Applies an "inputStates" map (index text -> edit state) to the template's boxes.
    // Keys that are not an index of an existing box are skipped.
    static void applyInputStates(TemplateModel& templ, const Json* inputStates);
};
