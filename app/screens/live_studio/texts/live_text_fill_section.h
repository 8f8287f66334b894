#pragma once
// The "Background" section of a text box on the desk in studio mode: the fill mode, the
// picture button (which opens the fill dialog), the colour swatches, the named gradient
// presets with the direction, and the opacity, corners and "Animate with text" rows.
// Disabled for a locked or pinned box, except the picture button.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class LiveTextBoxes;
struct LiveText;

struct LiveGradientPreset {
    const char* name;
    std::uint32_t start;
    std::uint32_t end;
};

class LiveTextFillSection : public QWidget {
    Q_OBJECT
public:
    static const LiveGradientPreset kPresets[8];

    LiveTextFillSection(LiveTextBoxes* boxes, QString textId, bool disabled, QWidget* parent = nullptr);

    // A fill colour as the desk shows it: its alpha times the box's opacity (0..1).
    static std::uint32_t shownColor(std::uint32_t argb, const LiveText& text);
    // The colour pick of the start colour, or the end colour with `second`; opacity stays.
    static QCoro::Task<void> pickFillColor(LiveTextBoxes& boxes, QWidget* context, QString id, bool second);
    // Opens the fill dialog for boxes and returns at once; the dialog deletes itself.
    static QWidget* openFillDialog(LiveTextBoxes* boxes, const QString& title, const QStringList& ids, QWidget* parent);

private:
    void build();
    void setMode(const QString& mode);

    QPointer<LiveTextBoxes> boxes_;
    QString id_;
    bool disabled_;
};
