/*
 * Shows a modal sheet that edits three times of a text box and offers animation tiles. The
 * constructor builds the chips and tiles once; layoutTiles then fits the tiles to the viewport on
 * every resize and show, and ends in updateMovies, which scrolling also calls. Times go through a
 * number dialog straight into the referenced input, followed by onChange, whereas a tile click
 * goes through the event filter to chooseTile and out by onSelect and a signal. The tile and movie
 * lists run in parallel, and their index is the position in sheetTileOrder.
 */
#include "app/widgets/text_animation_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include "app/config/app_assets.h"
#include "app/data/animation_data.h"
#include "app/models/template_input.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/number_prompt_dialog.h"

namespace {

constexpr int kSheetMaxWidth = 820;
constexpr int kSheetMaxHeight = 760;
constexpr int kSheetTileGap = 8;

// The tiles in the sheet's order: None, the presets from the slides on, then the fades.
std::vector<AnimationConfig> sheetTileOrder()
{
    std::vector<AnimationConfig> out{noAnimation()};
    const auto presets = animationPresets();
    // With 10 presets the order is None, presets 3 to 9, then 0, 1 and 2, so tile 1 is preset 3.
    // With 3 presets or fewer this loop adds nothing and the next one adds whatever there is.
    for (size_t k = 3; k < presets.size(); ++k)
        out.push_back(presets[k]);
    for (size_t k = 0; k < 3 && k < presets.size(); ++k)
        out.push_back(presets[k]);
    return out;
}

} // namespace

// The input is kept by reference and must outlive the sheet. The chips have to exist before
// refreshChips, and the scroll area, tiles and movies before layoutTiles, so those two calls come
// last.
TextAnimationSheet::TextAnimationSheet(TemplateInput& input, QString currentId,
                                       std::function<void(const AnimationConfig&)> onSelect,
                                       std::function<void()> onChange, QWidget* parent)
    : QDialog(parent), input_(input), currentId_(std::move(currentId)), onSelect_(std::move(onSelect)),
      onChange_(std::move(onChange))
{
    setObjectName(QStringLiteral("textAnimationSheet"));
    setWindowTitle(tr("Text Settings"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 10, 10);
    auto* title = new QLabel(tr("Text Settings"), this);
    QFont tf = title->font();
    tf.setPointSize(16);
    tf.setBold(true);
    title->setFont(tf);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll_);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(12, 12, 12, 12);
    bodyColumn->setSpacing(8);
    const char* labels[] = {"In time", "Animation Time", "Stay Time"};
    const char* marks[] = {"⏳", "⏲", "⏱"};
    // The loop number doubles as the Time value: it indexes the labels, the marks and chips_, and
    // is cast to Time in the click handler. The three must stay in the order of the enum.
    for (int k = 0; k < 3; ++k) {
        auto* chip = new QToolButton(body);
        chip->setObjectName(QStringLiteral("timeChip%1").arg(k));
        chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setMinimumHeight(46);
        // The label and mark are kept as properties because the chip's text is composed again from
        // them whenever a time changes; the time dialog takes its title from the label too.
        chip->setProperty("label", tr(labels[k]));
        chip->setProperty("mark", QString::fromUtf8(marks[k]));
        chip->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border: 1px solid palette(mid); border-radius: 10px; padding: 4px 10px; }"));
        connect(chip, &QToolButton::clicked, this, [this, k] { openTimeDialog(Time(k)); });
        chips_[k] = chip;
    }
    bodyColumn->addWidget(chips_[InTime]);
    auto* pair = new QHBoxLayout;
    pair->addWidget(chips_[AnimationTime], 1);
    pair->addWidget(chips_[StayTime], 1);
    bodyColumn->addLayout(pair);
    bodyColumn->addSpacing(12);
    grid_ = new QWidget(body);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(kSheetTileGap);
    bodyColumn->addWidget(grid_);
    bodyColumn->addStretch(1);
    scroll_->setWidget(body);
    column->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TextAnimationSheet::updateMovies);

    const QColor primary = DialogStyle::primary(this);
    const std::vector<AnimationConfig> order = sheetTileOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        const AnimationConfig config = order[i];
        auto* tile = new QFrame(grid_);
        tile->setObjectName(QStringLiteral("animTile%1").arg(i));
        tile->setCursor(Qt::PointingHandCursor);
        // eventFilter recognises a tile by this property and reads its number from it.
        tile->setProperty("index", int(i));
        tile->installEventFilter(this);
        // The mark is settled here once; chooseTile does not move it to another tile.
        const bool marked = config.id == currentId_;
        tile->setProperty("marked", marked);
        // The rule is bound to the tile's object name so that the border and ground do not spread
        // to the labels inside the tile.
        tile->setStyleSheet(marked ? QStringLiteral("#%1 { border: 2px solid %2; border-radius: 10px; background: rgba(%3,%4,%5,20); }")
                                         .arg(tile->objectName(), primary.name())
                                         .arg(primary.red())
                                         .arg(primary.green())
                                         .arg(primary.blue())
                                   : QStringLiteral("#%1 { border: 1px solid rgba(128,128,128,90); border-radius: 10px; }")
                                         .arg(tile->objectName()));
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(3, 3, 3, 4);
        tileColumn->setSpacing(2);
        auto* picture = new QLabel(tile);
        picture->setObjectName(QStringLiteral("animPreview"));
        picture->setAlignment(Qt::AlignCenter);
        picture->setScaledContents(false);
        // Ignored in both directions, so the picture takes the room the tile leaves and its own
        // size never pushes the name out.
        picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        QMovie* movie = nullptr;
        if (config.previewAsset.isEmpty()) {
            picture->setText(QStringLiteral("⦸"));
            picture->setStyleSheet(QStringLiteral("font-size: 28px; color: palette(mid);"));
        } else {
            // The label is the movie's parent and frees it; a movie that cannot be read is deleted
            // at once and replaced by a text mark.
            movie = new QMovie(AppAssets::path(config.previewAsset), QByteArray(), picture);
            if (movie->isValid()) {
                picture->setMovie(movie);
                movie->setCacheMode(QMovie::CacheAll);
            } else {
                delete movie;
                movie = nullptr;
                picture->setText(QStringLiteral("✨")); // the animation mark stands in for a missing preview
                picture->setStyleSheet(QStringLiteral("font-size: 24px;"));
            }
        }
        // A null goes in as well when there is no movie, which keeps movies_[i] beside tiles_[i]
        // for updateMovies.
        movies_ << movie;
        tileColumn->addWidget(picture, 1);
        auto* name = new QLabel(tile);
        name->setObjectName(QStringLiteral("animName"));
        name->setAlignment(Qt::AlignCenter);
        QFont nf = name->font();
        nf.setPointSize(10);
        nf.setBold(marked);
        name->setFont(nf);
        name->setText(config.label);
        if (marked)
            name->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name()));
        tileColumn->addWidget(name);
        tiles_ << tile;
    }
    refreshChips();
    QSize size(kSheetMaxWidth, kSheetMaxHeight);
    // Kept within the parent's window, but that window counts as at least 360 by 420. A window of
    // 1000 by 700 gives 820 by 700, and one of 300 by 400 gives 360 by 420.
    if (parent)
        size = size.boundedTo(parent->window()->size().expandedTo(QSize(360, 420)));
    resize(size);
    layoutTiles();
}

int TextAnimationSheet::columnsFor(int width)
{
    return std::clamp(width / 150, 3, 8);
}

// tile() gives null for an index outside the list, which counts as not marked.
bool TextAnimationSheet::isMarked(int index) const
{
    const QWidget* t = tile(index);
    return t && t->property("marked").toBool();
}

void TextAnimationSheet::layoutTiles()
{
    // 24 is the body's left and right margins, 12 each. A viewport of 820 leaves 796, which makes
    // 5 columns; four gaps of 8 take 32, so a tile is 764 / 5 = 152 wide and 121 high.
    const int width = std::max(1, scroll_->viewport()->width() - 24);
    const int columns = columnsFor(width);
    const int tileWidth = std::max(40, (width - (columns - 1) * kSheetTileGap) / columns);
    const int tileHeight = int(tileWidth / 1.25);
    for (QWidget* t : tiles_)
        t->setFixedSize(tileWidth, tileHeight);
    for (QMovie* m : movies_)
        if (m)
            m->setScaledSize(QSize(tileWidth - 8, tileHeight - 26));
    // Tiles are put into the grid again only when the column count changes; a plain change of
    // width needs just the new sizes above. columns_ starts at 0, so the first call places them.
    if (columns != columns_) {
        columns_ = columns;
        for (QWidget* t : tiles_)
            gridLayout_->removeWidget(t);
        for (int i = 0; i < tiles_.size(); ++i)
            gridLayout_->addWidget(tiles_[i], i / columns, i % columns);
    }
    updateMovies();
}

void TextAnimationSheet::updateMovies()
{
    // Only the previews in view play.
    const QRect view(QPoint(0, 0), scroll_->viewport()->size());
    for (int i = 0; i < tiles_.size(); ++i) {
        QMovie* m = movies_[i];
        if (!m)
            continue;
        // Tile positions are mapped into the viewport, so they already include the scroll offset
        // and can be compared with a rectangle at 0, 0.
        const QRect r(tiles_[i]->mapTo(scroll_->viewport(), QPoint(0, 0)), tiles_[i]->size());
        // The constructor's layout runs while the sheet is hidden, so no movie starts there; the
        // one in showEvent starts them.
        const bool inView = isVisible() && view.intersects(r);
        // A movie in view that has not begun is started. One that has begun is paused or resumed,
        // keeping its frame, and one not yet started out of view is left alone.
        if (inView && m->state() == QMovie::NotRunning)
            m->start();
        else if (m->state() != QMovie::NotRunning)
            m->setPaused(!inView);
    }
}

void TextAnimationSheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutTiles();
}

void TextAnimationSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    layoutTiles();
}

// The labels let the mouse release through to their tile, so a click anywhere on it arrives here.
// It is then consumed; an event from an object without the property goes on to the dialog.
bool TextAnimationSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant index = watched->property("index");
        if (index.isValid()) {
            chooseTile(index.toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the order again with the same function as the constructor, so a tile's number finds its
// own config. The callback runs before the signal, and the sheet is not closed here.
void TextAnimationSheet::chooseTile(int index)
{
    const std::vector<AnimationConfig> order = sheetTileOrder();
    if (index < 0 || index >= int(order.size()))
        return;
    if (onSelect_)
        onSelect_(order[size_t(index)]);
    emit tileChosen();
}

// ---- times ---------------------------------------------------------------------------------

std::optional<int> TextAnimationSheet::readMilliseconds(const QString& text)
{
    // Spaces around the number are allowed: " 1500 " gives 1500. An empty text, "1.5" and "-1" are
    // refused, and so is 3000000000, which fits the wide type read here but not an int.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

int TextAnimationSheet::timeValue(Time which) const
{
    switch (which) {
    case InTime:
        return input_.timing.inTimeMs;
    case AnimationTime:
        return input_.animationTimeMs;
    case StayTime:
        return input_.timing.stayTimeMs;
    }
    return 0;
}

// The counterpart of timeValue: both must map a Time to the same field. The animation time sits on
// the input itself, the other two in its timing.
void TextAnimationSheet::setTimeValue(Time which, int ms)
{
    if (which == InTime)
        input_.timing.inTimeMs = ms;
    else if (which == AnimationTime)
        input_.animationTimeMs = ms;
    else
        input_.timing.stayTimeMs = ms;
}

void TextAnimationSheet::refreshChips()
{
    for (int k = 0; k < 3; ++k)
        chips_[k]->setText(QStringLiteral("%1  %2\n      %3 ms   ✎")
                               .arg(chips_[k]->property("mark").toString(), chips_[k]->property("label").toString())
                               .arg(timeValue(Time(k))));
}

NumberPromptDialog* TextAnimationSheet::openTimeDialog(Time which)
{
    NumberPromptDialog::Setup setup;
    setup.title = chips_[which]->property("label").toString();
    setup.text = QString::number(timeValue(which));
    setup.hint = QStringLiteral("milliseconds");
    setup.suffix = QStringLiteral("ms");
    // The dialog works in doubles. Each int has an exact double, so the cast back in the accepted
    // handler returns the very number that was read.
    setup.read = [](const QString& text) -> std::optional<double> {
        if (const auto v = readMilliseconds(text))
            return double(*v);
        return std::nullopt;
    };
    auto* dialog = new NumberPromptDialog(setup, this);
    // The dialog deletes itself on closing, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextAnimationSheet> self(this);
    // The value is stored before the chips and onChange_ read it. A dialog without a value changes
    // nothing.
    connect(dialog, &QDialog::accepted, this, [self, dialog, which] {
        if (!self || !dialog->value())
            return;
        self->setTimeValue(which, int(*dialog->value()));
        self->refreshChips();
        if (self->onChange_)
            self->onChange_();
    });
    // Returns at once instead of waiting; the result arrives later through accepted.
    dialog->open();
    return dialog;
}
