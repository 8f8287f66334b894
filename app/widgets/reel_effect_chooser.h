#pragma once
// The two choosers of a picture's motion: the effects sheet ("Animation", the eight
// ready-made motions, the current one marked) and the picker offered the first time a
// picture is selected ("Pick an animation", all nine, with "Skip").

#include <QDialog>

#include <optional>

enum class ReelAnimationPreset;

// A small sign for each motion, shared by every control that lists them.
QString reelPresetGlyph(ReelAnimationPreset preset);

class ReelEffectChooser : public QDialog {
    Q_OBJECT
public:
    // The chosen motion; nothing when the sheet was closed otherwise.
    static std::optional<ReelAnimationPreset> showEffectsSheet(QWidget* parent, ReelAnimationPreset current);
    // The chosen motion; nothing on "Skip" or when closed.
    static std::optional<ReelAnimationPreset> showEffectPicker(QWidget* parent);

private:
    enum class Kind { sheet, firstSelect };
    ReelEffectChooser(Kind kind, std::optional<ReelAnimationPreset> current, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    Kind kind_;
    std::optional<ReelAnimationPreset> chosen_;
};
