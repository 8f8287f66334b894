#pragma once
// The one header link of the source panels' sections ("Reset", "Add", "Straighten"): a
// compact text button that fits a section header, its optional 16 px icon and its label in
// bold 11.5 pt in the desk's accent colour; only the button itself takes the tap.

#include <QPushButton>

#include <functional>
#include <optional>

#include "app/widgets/desk/zq_icon.h"

class SourceLinkButton : public QPushButton {
    Q_OBJECT
public:
    SourceLinkButton(std::optional<ZqIcon> icon, const QString& label, std::function<void()> tap,
                     QWidget* parent = nullptr);
};
