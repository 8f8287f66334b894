#pragma once

#include "app/widgets/desk/zq_section.h"

class ZqSegmented;

// The "Appearance" section of the desk's More sheet: Light / Dark / System, showing and
// setting the live appearance mode.
class LiveAppearanceSection : public ZqSection {
    Q_OBJECT
public:
    explicit LiveAppearanceSection(QWidget* parent = nullptr);

    ZqSegmented* choice() const { return choice_; }

private:
    ZqSegmented* choice_;
};
