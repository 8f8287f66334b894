#pragma once
// The scene-code dialog: the edited scene's markup to copy, edit, paste back and apply,
// and the design guide to copy or save for an AI chat. Applying is the caller's work;
// the dialog shows the message its callback answers.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Takes the code text and the replace flag; answers a message to show, or nothing.
using SceneCodeApply = std::function<QCoro::Task<std::optional<QString>>(QString code, bool replace)>;

// Opens the dialog over the window of `context`; completes once it has closed.
QCoro::Task<void> showSceneCodeDialog(QWidget* context, QString code, QString guide, SceneCodeApply apply);

// Saves the guide as Markdown where the user picks; always answers a message to show.
QCoro::Task<QString> saveSceneGuide(QString guide);

// What the save dialog answered: whether it could open, and the chosen path (empty when
// the user cancelled).
struct SceneGuidePick {
    bool opened = true;
    QString path;
};
using SceneGuideAsk = std::function<SceneGuidePick(const QString& title, const QString& proposedName)>;
// Tests answer the save dialog; an empty function puts the file dialog back.
void setSceneGuideAsk(SceneGuideAsk ask);
