/*
 * Lays out the animation choices as a grid of tiles and returns the chosen one as an id. Only an
 * integer travels out of the sheet: build() makes tile i finish with i and the close button with
 * -1, then pick() waits for that number and idOfTile() turns it into an id. Both build() and
 * idOfTile() read animationPresets() with the same shift of one, because tile 0 is "None", so a
 * change to the numbering in one has to be made in the other.
 */
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/data/animation_data.h"
#include "app/utils/font_sizes.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/tap_area.h"

namespace {

constexpr int kAnimTileWidth = 84;
constexpr double kAnimTileAspect = 0.85; // width / height

// One tile: a picture over a name, outlined when it is the current choice.
QWidget* animationTileFrame(int index, bool current)
{
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("animationTileFrame_%1").arg(index));
    // 84 / 0.85 is 98.8, cut to 98, so each tile is 84 by 98 px.
    frame->setFixedSize(kAnimTileWidth, int(kAnimTileWidth / kAnimTileAspect));
    frame->setAttribute(Qt::WA_StyledBackground);
    const ThemeColors& c = AppTheme::current().colors;
    // The rule names this one widget by its object name, so the border and background stay off the
    // labels inside it. Each tile therefore needs its own name, which the index gives.
    frame->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 10px; border: %3; }")
                             .arg(frame->objectName(), c.surfaceContainerHigh.name(),
                                  current ? QStringLiteral("2px solid ") + c.primary.name() : QStringLiteral("1px solid transparent")));
    return frame;
}

QLabel* animationPicture(const AnimationConfig* preset, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("animationPicture"));
    picture->setFixedSize(AnimationPickerSheet::kGifSide, AnimationPickerSheet::kGifSide);
    picture->setAlignment(Qt::AlignCenter);
    const QString file = preset ? AppAssets::path(preset->previewAsset) : QString();
    // The movie is a child of the label and goes with it. A null preset ("None") never gets one,
    // and a file QMovie cannot read gives an invalid one, which is deleted below in favour of a
    // text mark.
    auto* movie = preset ? new QMovie(file, QByteArray(), picture) : nullptr;
    if (movie && movie->isValid()) {
        movie->setScaledSize(QSize(AnimationPickerSheet::kGifSide, AnimationPickerSheet::kGifSide));
        picture->setMovie(movie);
        picture->setProperty("gif", file);
        movie->start();
    } else {
        delete movie;
        // "None" shows a blocked circle, a preview that cannot load an animation mark.
        picture->setText(preset ? QStringLiteral("✦") : QStringLiteral("⊘"));
        QFont f = picture->font();
        f.setPixelSize(28);
        picture->setFont(f);
    }
    return picture;
}

} // namespace

// Tile 1 maps to presets[0] and the last tile to the last preset. Index 0, a negative index and
// one past the end all give "none".
QString AnimationPickerSheet::idOfTile(int index)
{
    const auto presets = animationPresets();
    if (index >= 1 && index <= int(presets.size()))
        return presets[size_t(index - 1)].id;
    return QStringLiteral("none");
}

BottomSheet* AnimationPickerSheet::build(QWidget* context, const QString& currentId)
{
    auto* sheet = new BottomSheet(context, {0.5, 0.4, 0.8});
    sheet->setObjectName(QStringLiteral("animationPickerSheet"));
    QVBoxLayout* body = sheet->body();
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Pick Animation"), sheet->card());
    QFont tf = title->font();
    tf.setBold(true);
    tf = FontSizes::scaled(tf, 1.2);
    title->setFont(tf);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = new QToolButton(sheet->card());
    close->setObjectName(QStringLiteral("animationPickerClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->finish(-1); });
    titleRow->addWidget(close);
    body->addLayout(titleRow);

    auto* scroll = new QScrollArea(sheet->card());
    scroll->setFixedHeight(280);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* grid = new QWidget(scroll);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(6);
    const auto presets = animationPresets();
    // The bound is inclusive because tile 0 comes before the presets: n presets make n + 1 tiles.
    // `preset` points into the local `presets`, so the tap callback below captures only i.
    for (int i = 0; i <= int(presets.size()); ++i) {
        const AnimationConfig* preset = i == 0 ? nullptr : &presets[size_t(i - 1)];
        // An id that is neither "none" nor a preset's leaves every tile without an outline.
        const bool current = preset ? preset->id == currentId : currentId == QLatin1String("none");
        QWidget* tile = animationTileFrame(i, current);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(4, 6, 4, 4);
        column->addWidget(animationPicture(preset, tile), 0, Qt::AlignHCenter);
        auto* name = new QLabel(preset ? preset->label : QStringLiteral("None"), tile);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        QFont nf = name->font();
        nf = FontSizes::scaled(nf, 0.85);
        name->setFont(nf);
        column->addWidget(name);
        auto* tap = new TapArea(tile, [sheet, i] { sheet->finish(i); }, grid);
        tap->setObjectName(QStringLiteral("animationTile_%1").arg(i));
        tap->setProperty("current", current);
        tap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Columns start at 1 because column 0 is an empty spacer. With four to a row, tile 5 lands
        // in row 1, column 2.
        layout->addWidget(tap, i / kColumns, 1 + i % kColumns);
    }
    // The tiles keep their 6 px gaps on a wide sheet: the spare width goes to both sides.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(kColumns + 1, 1);
    scroll->setWidget(grid);
    body->addWidget(scroll);
    body->addStretch(1);
    return sheet;
}

QCoro::Task<std::optional<QString>> AnimationPickerSheet::pick(QWidget* context, QString currentId)
{
    BottomSheet* sheet = build(context, currentId);
    auto running = BottomSheet::run(sheet);
    const int chosen = co_await std::move(running);
    // Zero is a real choice ("None"), so only a negative result counts as closed without one.
    if (chosen < 0)
        co_return std::nullopt;
    co_return idOfTile(chosen);
}
