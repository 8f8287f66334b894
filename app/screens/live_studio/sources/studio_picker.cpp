/*
 * Shows the stored 3D studios as a grid of cards in an overlay and hands back the folder of the
 * one picked. open() puts a StudioPicker into a ZqOverlay and awaits it; a card click, the close
 * button or an import that yields a folder ends in finish(), which finds that overlay and passes
 * it the result. fill() reads LiveStudioService::list() afresh, at construction and again once an
 * import has returned. Both coroutines can resume after their widgets are gone, so they check a
 * QPointer before going on.
 */
#include "app/screens/live_studio/sources/studio_picker.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace studio_picker_parts {

// Pixels: kCardMax caps the card width, kGap separates cards and kAround is the margin round the
// grid. fill() derives the column count from all three.
constexpr int kCardMax = 200;
constexpr int kGap = 12;
constexpr int kAround = 14;

// A card: the thumbnail cropped to fill (or a large 3D icon) over the studio's name.
class StudioCard : public QAbstractButton {
public:
    StudioCard(const LiveStudioService::StudioEntry& entry, QWidget* parent) : QAbstractButton(parent), entry_(entry)
    {
        setObjectName(QStringLiteral("studioCard"));
        setCursor(Qt::PointingHandCursor);
        // A file that fails to load leaves thumb_ null, the same as an entry without a thumbnail,
        // and paintEvent() then draws the icon.
        if (entry.thumb)
            thumb_.load(*entry.thumb);
        setAccessibleName(entry.name);
    }
    const LiveStudioService::StudioEntry& entry() const { return entry_; }
    bool hasHeightForWidth() const override { return true; }
    // Keeps a 5:4 card: a width of 200 gives a height of 160. fill() repeats this ratio in its
    // fixed size, so change both together.
    int heightForWidth(int w) const override { return int(w / 1.25); }
    QSize sizeHint() const override { return {kCardMax, int(kCardMax / 1.25)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = DeskKit::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the 1 px outline along this path falls on whole pixels
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(r, 10, 10);
        p.fillPath(clip, ZqText::color(c.panelHi));
        const int nameH = fontMetrics().height() + 12;
        const QRect picture(0, 0, width(), height() - nameH);
        p.save();
        p.setClipPath(clip);
        if (!thumb_.isNull()) {
            // Scales until both sides cover the box, then cuts the surplus evenly from both ends.
            // With a 200x130 box a 1920x1080 thumbnail becomes 231x130, and the drawn part starts
            // at x = (231 - 200) / 2 = 15.
            const QPixmap scaled = thumb_.scaled(picture.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawPixmap(picture, scaled, QRect((scaled.width() - picture.width()) / 2,
                                                (scaled.height() - picture.height()) / 2, picture.width(), picture.height()));
        } else {
            ZqIcon(ZqIcon::Glyph::place).paint(p, QRectF(picture), 44, ZqText::color(c.textMuted));
        }
        // Drops the clip before the outline is drawn, which would otherwise lose the outer half of
        // its line.
        p.restore();
        p.setPen(QPen(ZqText::color(underMouse() ? c.accent : c.border), 1));
        p.drawPath(clip);
        p.setPen(ZqText::color(c.text));
        const QRect nameBox(10, height() - nameH, width() - 20, nameH);
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(entry_.name, Qt::ElideRight, nameBox.width()));
    }
    // The outline colour depends on underMouse(), so entering and leaving have to ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    LiveStudioService::StudioEntry entry_;
    QPixmap thumb_;
};

} // namespace studio_picker_parts
} // namespace

namespace stpp = studio_picker_parts;

StudioPicker::StudioPicker(Import onImport, QWidget* parent) : QWidget(parent), onImport_(std::move(onImport))
{
    setObjectName(QStringLiteral("studioPicker"));
    setFixedSize(kWidth, kHeight);
    const ZqColors& c = DeskKit::colors(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 10, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setPixmap(ZqIcon(ZqIcon::Glyph::place).toIcon(20, ZqText::color(c.accent)).pixmap(20, 20));
    row->addWidget(icon);
    auto* title = new QLabel(tr("3D studios"), header);
    ZqText::title(c).applyTo(title);
    row->addWidget(title, 1);
    auto* import = new ZqButton(tr("Import 3D model"), header);
    import->setObjectName(QStringLiteral("studioImport"));
    import->setIcon(ZqIcon::Glyph::arrowUp);
    import->setPrimary(true);
    import_ = import;
    QPointer<StudioPicker> self(this);
    // The check sits here, as runImport() does not look at importing_ itself. Code that calls
    // runImport() directly has to ask importing() first.
    connect(import, &QAbstractButton::clicked, this, [self] {
        if (self && !self->importing_)
            runLogged(self->runImport(), "studio-picker");
    });
    row->addWidget(import);
    auto* close = DeskKit::iconBtn(ZqIcon(ZqIcon::Glyph::close), tr("Close"), [self] {
        if (self)
            self->finish(std::nullopt);
    }, header);
    close->setObjectName(QStringLiteral("studioPickerClose"));
    row->addWidget(close);
    outer->addWidget(header);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(DeskKit::css(c.border)));
    outer->addWidget(divider);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* holder = new QWidget(scroll);
    holder->setStyleSheet(QStringLiteral("background:transparent;"));
    body_ = new QVBoxLayout(holder);
    body_->setContentsMargins(stpp::kAround, stpp::kAround, stpp::kAround, stpp::kAround);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
    fill();
}

void StudioPicker::fill()
{
    // The old grid lives on until control is back in the event loop, while grid_ already points at
    // the new one.
    if (grid_)
        grid_->deleteLater();
    const ZqColors& c = DeskKit::colors(this);
    grid_ = new QWidget(body_->parentWidget());
    body_->addWidget(grid_);
    const std::vector<LiveStudioService::StudioEntry> items = LiveStudioService::list();
    if (items.empty()) {
        auto* column = new QVBoxLayout(grid_);
        auto* note = new QLabel(tr("No studios yet. Import a 3D model to start."), grid_);
        note->setObjectName(QStringLiteral("studioPickerEmpty"));
        ZqText::body(c).applyTo(note);
        note->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(note);
        column->addStretch(2);
        return;
    }
    auto* layout = new QGridLayout(grid_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stpp::kGap);
    // With the fixed width of 640 the inner width is 640 - 28 = 612. The last column needs no gap,
    // so one gap is added before dividing: (612 + 12) / (200 + 12) gives 2 columns. Sharing the
    // width would allow (612 - 12) / 2 = 300 per card, which the cap brings down to 200.
    const int inner = kWidth - 2 * stpp::kAround;
    const int columns = std::max(1, (inner + stpp::kGap) / (stpp::kCardMax + stpp::kGap));
    const int cardW = std::min(stpp::kCardMax, (inner - (columns - 1) * stpp::kGap) / columns);
    QPointer<StudioPicker> self(this);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* card = new stpp::StudioCard(items[i], grid_);
        card->setFixedSize(cardW, int(cardW / 1.25));
        const QString folder = items[i].folder;
        // The folder is captured by value, because items ends with this function and the click
        // comes later.
        connect(card, &QAbstractButton::clicked, this, [self, folder] {
            if (self)
                self->finish(folder);
        });
        layout->addWidget(card, int(i) / columns, int(i) % columns, Qt::AlignLeft | Qt::AlignTop);
    }
    // The row and column after the last card take the spare room, which keeps the cards packed at
    // the top left. With 5 cards in 2 columns, (5 + 1) / 2 = 3 is the first free row.
    layout->setRowStretch(int(items.size() + columns - 1) / columns, 1);
    layout->setColumnStretch(columns, 1);
}

QCoro::Task<void> StudioPicker::runImport()
{
    QPointer<StudioPicker> self(this);
    if (!onImport_)
        co_return;
    importing_ = true;
    import_->setEnabled(false);
    import_->setText(tr("Importing"));
    auto running = onImport_();
    // The picker can be closed and destroyed during this wait, so no member may be touched after
    // it until self has been checked.
    const std::optional<QString> folder = co_await running;
    if (!self)
        co_return;
    // Button and grid are renewed whether or not a folder came back: without one the picker stays
    // open, ready for another try.
    importing_ = false;
    import_->setEnabled(true);
    import_->setText(tr("Import 3D model"));
    fill();
    if (folder)
        finish(folder);
}

void StudioPicker::finish(std::optional<QString> folder)
{
    // Climbs to the nearest ZqOverlay above the picker. Outside an overlay the loop runs out and
    // nothing happens.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* overlay = qobject_cast<ZqOverlay*>(w)) {
            overlay->finish(folder ? std::optional<QVariant>(QVariant(*folder)) : std::nullopt);
            return;
        }
}

void StudioPicker::paintEvent(QPaintEvent*)
{
    const ZqColors& c = DeskKit::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(path, ZqText::color(c.panel));
    p.setPen(QPen(ZqText::color(c.border), 1));
    p.drawPath(path);
}

QCoro::Task<std::optional<QString>> StudioPicker::open(QWidget* at, Import onImport)
{
    // The opener may be destroyed while the overlay is up; the result is then dropped, even when a
    // studio was picked.
    QPointer<QWidget> opener(at);
    auto* picker = new StudioPicker(std::move(onImport), at);
    // Centres the card and limits it to the area: 640x460 in 1000x700 gives a rectangle at (180,
    // 120), and a narrower area gives one of the area's own width.
    auto placement = [](const QSize& area, QWidget* card) {
        const int w = std::min(card->width(), area.width());
        const int h = std::min(card->height(), area.height());
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto* overlay = new ZqOverlay(at, picker, placement, QColor::fromRgba(0x8A000000));
    auto task = ZqOverlay::run(overlay);
    const std::optional<QVariant> result = co_await task;
    if (!opener || !result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}
