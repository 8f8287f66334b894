#pragma once
// One input box of a template (text, video, sticker or audio) with its place on the
// canvas, its text timing and the edit state a step keeps for it.

#include "app/models/crop_data.h"
#include "app/models/json_read.h"
#include "app/models/studio_data.h"
#include "app/models/text_data_item.h"
#include "app/models/video_file_item.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The box in canvas pixels; x and y are the top-left corner.
struct InputPosition {
    double w = 0;
    double h = 0;
    double x = 0;
    double y = 0;

    // Each value by the lenient real rule (number or numeric text, else 0).
    static InputPosition fromJson(const Json& map);
    bool operator==(const InputPosition&) const = default;
};

// Entry and stay time of a text box, ms.
struct InputTiming {
    int inTimeMs = 0;    // key "intime"
    int stayTimeMs = 0;  // key "staytime"

    // Each value by the lenient integer rule (number or numeric text, else 0).
    static InputTiming fromJson(const Json& map);
    bool operator==(const InputTiming&) const = default;
};

enum class InputType { textInput, video, audio, sticker, unknown };

class TemplateInput {
public:
    // Template fields.
    InputType type = InputType::unknown;
    QString displayName;
    InputPosition position;
    QString textType = QStringLiteral("single");
    QString textColor = QStringLiteral("#ffffff");
    InputTiming timing;
    // Edit state and in-memory state.
    QString value;
    std::vector<TextDataItem> textItems;
    QString fontFamily = QStringLiteral("Poppins");
    double fontSize = 30.0;
    QString animation = QStringLiteral("slideleft");
    bool isBold = true;
    bool isItalic = false;
    int fontWeight = 700;
    QString textAlign = QStringLiteral("center");
    double lineHeight = 1.0;
    int animationTimeMs = 500;
    bool strokeEnabled = false;
    std::uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 2.0;
    bool shadowEnabled = false;
    std::uint32_t shadowColor = 0x80000000u;
    double shadowBlur = 4.0;
    double shadowDx = 2.0;
    double shadowDy = 2.0;
    bool fontUserSet = false;
    QString currentEditingText;
    // Not saved: the texts of all lines joined by line breaks, as the text panel last
    // reported them, and whether the preview shows the whole line sequence (the panel's
    // field is blank while the box has lines) rather than the text being typed.
    QString joinedText;
    bool editIdle = false;
    bool audioMuted = false;
    std::vector<VideoFileItem> videoFiles;
    std::optional<QByteArray> thumbOverride;
    CropMode previewCropMode = CropMode::manual;

    TemplateInput() = default;
    TemplateInput(InputType type, QString displayName, InputPosition position, QString textType, QString textColor,
                  InputTiming timing, double fontSize, QString animation);

    // A box from a template input map (lenient numbers; "postions" and "texttime"
    // must be maps when present).
    static TemplateInput fromJson(const Json& map);
    static InputType typeFromName(const QString& name);

    // The edit-state map of the box (empty for audio and unknown boxes).
    Json saveEditState() const;
    // Applies an edit-state map by the box's own type. Throws JsonReadError on a wrong
    // JSON type; the box may then be partly changed (the caller drops the whole step).
    void restoreEditState(const Json& state);

    // Studio composite of the first media item, or nullptr.
    const StudioData* studio() const;
    bool hasStudio() const;
    bool hasStudioComposite() const;
};
