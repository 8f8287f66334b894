#pragma once
// The text fields of the output settings and the go-live sheet. A key field hides what
// is typed behind "•" and keeps it from the input method's memory; URL fields use the
// URL keyboard; no field corrects what is typed.

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace SecretField {

enum class Kind { line, multiLine, url, key };

QWidget* make(Kind kind, const QString& hint, QWidget* parent);
QString text(const QWidget* field);
void setText(QWidget* field, const QString& text);
void setHint(QWidget* field, const QString& hint);
// Runs `edited` after every change of the text.
void onEdited(QWidget* field, QObject* context, std::function<void()> edited);
// Shows or hides a key field's text.
void setHidden(QWidget* field, bool hidden);

} // namespace SecretField
