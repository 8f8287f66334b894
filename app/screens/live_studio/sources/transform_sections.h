#pragma once
// The last two sections of the source and camera panels outside studio mode: "Size &
// rotate" (fit chips, free size, blurred fill, size, rotation) and "Crop" (four edges).
// Fit, free size and size read the program scene's box; blurred fill, rotation and crop
// the edited scene's. The sections exist only outside studio mode, where the two are one
// box. Sliders write while they move and save when they are let go.

#include <QList>

class LiveSource;
class LiveStudio;
class QWidget;

class TransformSections {
public:
    TransformSections(LiveStudio& screen, QWidget* parent) : screen_(screen), parent_(parent) {}

    // Empty in studio mode; else "Size & rotate" and "Crop" where they apply.
    QList<QWidget*> sections(int win) const;
    QWidget* sizeRotateSection(int win) const;
    QWidget* cropSection(int win) const;

    // Whole-number readouts: "135%" of a size, "-90°" of a rotation.
    static QString percentText(double fraction);
    static QString degreesText(double degrees);

private:
    const LiveSource* programBox(int win) const;
    const LiveSource* editedBox(int win) const;

    LiveStudio& screen_;
    QWidget* parent_;
};
