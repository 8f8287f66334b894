#pragma once
// One element of the template designer's canvas (text, video or sticker box) and its
// conversion to and from a template input map.

#include "app/models/json_read.h"

#include <QString>

#include <optional>

enum class EditorElementType { text, video, sticker };

struct EditorElement {
    QString id;
    EditorElementType type = EditorElementType::sticker;
    QString displayName;
    double x = 0;
    double y = 0;
    double w = 200;
    double h = 50;
    double rotation = 0;        // designer canvas only, not stored
    int order = 0;              // not stored
    bool visible = true;        // not stored
    bool required = false;
    int inTimeMs = 0;
    int stayTimeMs = 3000;
    QString textType = QStringLiteral("single");
    QString backColor = QStringLiteral("rgba(0,0,0,0)");
    QString textColor = QStringLiteral("rgba(255,255,255,1)");
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 40;
    int fontWeight = 800;
    bool isItalic = false;
    QString textAlign = QStringLiteral("center");
    double lineHeight = 1;
    bool strokeEnabled = false;
    QString strokeColor = QStringLiteral("rgba(0,0,0,1)");
    double strokeWidth = 2;
    bool shadowEnabled = false;
    QString shadowColor = QStringLiteral("rgba(0,0,0,0.5)");
    double shadowBlur = 4;
    double shadowDx = 2;
    double shadowDy = 2;
    QString animation = QStringLiteral("slideleft");
    std::optional<QString> previewImage;

    // Throws JsonReadError when a display name is present but not text, or the position
    // or timing value is present but not a map. Numbers are read leniently.
    static EditorElement fromTemplateInput(const Json& map, int index);
    Json toTemplateInput() const;
    EditorElement copyWith(QString newId, int newOrder) const;
};
