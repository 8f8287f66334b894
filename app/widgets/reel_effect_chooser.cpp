/*
 * Shows the motions as a grid of buttons in a modal dialog and hands back the one clicked. One
 * constructor builds both forms, and `kind` decides the columns, the window type, the extra line
 * and the "Skip" button. The two static functions are the way in: each makes the dialog on the
 * stack, blocks in exec() and returns chosen_, which only a tile click fills.
 */
#include "app/widgets/reel_effect_chooser.h"

#include "app/models/image_reel_data.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// A value outside the enumerators gives an empty string. The switch has no default, so a compiler
// that warns about unhandled enumerators will point out a new motion without a sign.
QString reelPresetGlyph(ReelAnimationPreset preset)
{
    switch (preset) {
    // fromUtf8 relies on the compiler storing these escapes as UTF-8 in plain string literals.
    case ReelAnimationPreset::static_: return QString::fromUtf8("\u25A3");
    case ReelAnimationPreset::zoomIn: return QString::fromUtf8("\u2295");
    case ReelAnimationPreset::zoomOut: return QString::fromUtf8("\u2296");
    case ReelAnimationPreset::panLeft: return QString::fromUtf8("\u2190");
    case ReelAnimationPreset::panRight: return QString::fromUtf8("\u2192");
    case ReelAnimationPreset::panUp: return QString::fromUtf8("\u2191");
    case ReelAnimationPreset::panDown: return QString::fromUtf8("\u2193");
    case ReelAnimationPreset::kenBurns: return QString::fromUtf8("\u2726");
    case ReelAnimationPreset::custom: return QString::fromUtf8("\u25C6");
    }
    return {};
}

ReelEffectChooser::ReelEffectChooser(Kind kind, std::optional<ReelAnimationPreset> current, QWidget* parent)
    : QDialog(parent), kind_(kind)
{
    const bool sheet = kind == Kind::sheet;
    setWindowTitle(sheet ? "Animation" : "Pick an animation");
    setObjectName(sheet ? "reelEffectsSheet" : "reelEffectPicker");
    setStyleSheet("QDialog { background: #1a1a1e; } QLabel { color: #fff; }"
                  "QPushButton { color: #fff; background: #24242a; border: 1px solid #333; border-radius: 8px;"
                  " padding: 10px 8px; text-align: left; }"
                  "QPushButton:hover { border-color: #5c8aff; }"
                  "QPushButton[current=\"true\"] { background: #1f3a8a; border-color: #5c8aff; font-weight: bold; }"
                  "QPushButton#skip { background: transparent; border: none; color: #8ab4ff; text-align: center; }");
    if (!sheet) {
        setMaximumWidth(320);
        // A tap outside the picker closes it with no choice, as "Skip" does: as a popup
        // it closes on a press anywhere else, and that press goes no further.
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Popup);
        setAttribute(Qt::WA_NoMouseReplay);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Widgets are made without a parent here; the dialog's layout gives them one when they are
    // added, so the dialog deletes them.
    auto* heading = new QLabel(sheet ? "Animation" : "Pick an animation");
    heading->setStyleSheet("font-size: 16px; font-weight: bold;");
    layout->addWidget(heading);
    if (!sheet) {
        auto* line = new QLabel("You can change this later from the sidebar.");
        line->setStyleSheet("color: #aaa;");
        layout->addWidget(line);
    }
    auto* grid = new QGridLayout;
    const int columns = sheet ? 4 : 2;
    // Counts the tiles placed, not the presets visited, so a skipped preset leaves no hole. In the
    // sheet's four columns the sixth tile (i = 5) lands in row 1, column 1.
    int i = 0;
    for (ReelAnimationPreset preset : kReelPresets) {
        // When the current motion is the custom one, the sheet therefore marks no tile.
        if (sheet && preset == ReelAnimationPreset::custom)
            continue;
        // An empty `current` equals no preset, so the picker marks nothing.
        const bool marked = current == preset;
        auto* tile = new QPushButton(reelPresetGlyph(preset) + "  " + reelPresetLabel(preset)
                                     + (marked ? QString::fromUtf8("  \u2713") : QString()));
        tile->setObjectName(QStringLiteral("preset_") + reelPresetName(preset));
        // Read by the [current="true"] rule of the style sheet; set before the tile is first
        // shown, so no repolish is needed.
        tile->setProperty("current", marked);
        connect(tile, &QPushButton::clicked, this, [this, preset] {
            // Stored before accept() ends exec(), after which the static function reads it.
            // Closing in another way leaves it empty.
            chosen_ = preset;
            accept();
        });
        grid->addWidget(tile, i / columns, i % columns);
        ++i;
    }
    layout->addLayout(grid);
    if (!sheet) {
        auto* skip = new QPushButton("Skip");
        skip->setObjectName("skip");
        connect(skip, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(skip, 0, Qt::AlignRight);
    }
}

// Places the sheet at each showing, centred on the window's lower edge; the picker keeps the place
// Qt gives it.
void ReelEffectChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (kind_ != Kind::sheet || !parentWidget())
        return;
    // A sheet rises from the bottom of the editor's window.
    const QWidget* window = parentWidget()->window();
    const QRect area = window->geometry();
    // At least 560 wide, but never asking for more than the window: a 1280 window gives 560, a 500
    // one gives 500. This must come before move(), which works from the resulting size.
    resize(std::min(area.width(), std::max(width(), 560)), sizeHint().height());
    move(area.left() + (area.width() - width()) / 2, area.bottom() - height());
}

std::optional<ReelAnimationPreset> ReelEffectChooser::showEffectsSheet(QWidget* parent, ReelAnimationPreset current)
{
    ReelEffectChooser sheet(Kind::sheet, current, parent);
    sheet.exec();
    return sheet.chosen_;
}

std::optional<ReelAnimationPreset> ReelEffectChooser::showEffectPicker(QWidget* parent)
{
    ReelEffectChooser picker(Kind::firstSelect, std::nullopt, parent);
    picker.exec();
    return picker.chosen_;
}
