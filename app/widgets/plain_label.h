#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label that shows its text as typed (record texts are never read as rich text), with
// its style and, when given, its object name.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& style, const QString& name = QString());
