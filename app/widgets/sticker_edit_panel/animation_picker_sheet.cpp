#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/data/animation_data.h"
#include "app/widgets/bottom_sheet.h"

namespace {

constexpr int kAnimTileWidth = 84;
constexpr double kAnimTileAspect = 0.85; // width / height

// One tile: a picture over a name; a click closes the sheet with the tile's index.
class AnimationTile : public QWidget {
public:
    AnimationTile(BottomSheet* sheet, int index, bool current, QWidget* parent) : QWidget(parent), sheet_(sheet), index_(index)
    {
        setObjectName(QStringLiteral("animationTile_%1").arg(index));
        setProperty("current", current);
        setFixedSize(kAnimTileWidth, int(kAnimTileWidth / kAnimTileAspect));
        setCursor(Qt::PointingHandCursor);
        const ThemeColors& c = AppTheme::current().colors;
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 10px; border: %3; }")
                          .arg(objectName(), c.surfaceContainerHigh.name(),
                               current ? QStringLiteral("2px solid ") + c.primary.name() : QStringLiteral("1px solid transparent")));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            sheet_->finish(index_);
    }

private:
    BottomSheet* sheet_;
    int index_;
};

QLabel* animationPicture(const AnimationConfig* preset, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("animationPicture"));
    picture->setFixedSize(AnimationPickerSheet::kGifSide, AnimationPickerSheet::kGifSide);
    picture->setAlignment(Qt::AlignCenter);
    const QString file = preset ? AppAssets::path(preset->previewAsset) : QString();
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
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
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
    for (int i = 0; i <= int(presets.size()); ++i) {
        const AnimationConfig* preset = i == 0 ? nullptr : &presets[size_t(i - 1)];
        const bool current = preset ? preset->id == currentId : currentId == QLatin1String("none");
        auto* tile = new AnimationTile(sheet, i, current, grid);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(4, 6, 4, 4);
        column->addWidget(animationPicture(preset, tile), 0, Qt::AlignHCenter);
        auto* name = new QLabel(preset ? preset->label : QStringLiteral("None"), tile);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        QFont nf = name->font();
        nf.setPointSizeF(nf.pointSizeF() * 0.85);
        name->setFont(nf);
        column->addWidget(name);
        layout->addWidget(tile, i / kColumns, i % kColumns);
    }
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
    if (chosen < 0)
        co_return std::nullopt;
    co_return idOfTile(chosen);
}
