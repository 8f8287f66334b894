#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

// The frame of the administrator's one-template tools: a top bar with the back arrow
// and the title over one scrolling column.
namespace AdminToolPage {

// Builds the frame into `screen` and answers the column to fill.
QVBoxLayout* build(QWidget* screen, const QString& title, const QString& barName, std::function<void()> onBack);
// Closes `screen` with `result` for the opener that awaits it (when it stands in a navigator).
void close(QWidget* screen, bool result);

} // namespace AdminToolPage
