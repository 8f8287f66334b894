#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct EditorElement;
struct TemplateEditorState;

// The script statements the template editor sends to its page canvas, built from the
// editor state. Texts are escaped for single-quoted script strings; boxes go in layer
// order and hidden boxes are left out (indices close up).
class TemplatePageStatements {
public:
    static constexpr const char* kReadyPoke = "_signalReady && _signalReady();";
    static constexpr int kDefaultInMs = 1000;
    static constexpr int kDefaultStayMs = 2000;

    // HostBridge.initTemplate('<json>'): canvas size and the visible text boxes.
    static QString initTemplate(const TemplateEditorState& state);
    // The placeholder list of the visible video and sticker boxes, then each one's
    // preview picture (or null).
    static QStringList placeholders(const TemplateEditorState& state);
    // HostBridge.updateTextInput(...) for a visible text box; none for anything else.
    static std::optional<QString> textInput(const TemplateEditorState& state, const EditorElement& box);
    static QStringList allTexts(const TemplateEditorState& state);
    static QString loadGfx(const QString& url, bool isVideo);
    static QString loadFont(const QString& family, const QByteArray& fontFile, int weight, bool italic);
    static QString playVideo() { return QStringLiteral("HostBridge.playVideo();"); }
    static QString showCheckerboard(bool on);
};
