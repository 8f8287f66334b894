/*
 * Builds the strip of controls that names a text box, switches it between one line and several,
 * and steps it across the canvas. The controls keep no copy of the box's state: each use looks the
 * box up by id through LiveTextBoxes, and refresh() reads it again whenever that object signals a
 * change. Edits go the other way, the line mode through setLineMode() and the steps through the
 * desk text panel's nudgeText(). The boxes object is held by a guarded pointer, so the bar goes
 * inert when it is gone.
 */
#include "app/screens/live_studio/texts/live_move_bar.h"

#include "app/config/zq_colors.h"

#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_desk_text_panel.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/widgets/desk/zq_icon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
namespace live_move_bar_parts {

// The bar's white words and icons on black at 35 % read on the dark studio only; on the
// light studio's ground they fade to about 1.1:1, so the light look takes the desk
// kit's own control fill, border and inks instead.
struct MoveBarLook {
    // The three strings are bare style declarations without a selector. Each must end in a
    // semicolon, because the bar appends further declarations or a closing brace to them.
    QString control;
    QString label;
    QString menu;
    QColor icon;
};

// The colours are picked once, when the bar is built; refresh() does not choose them again.
MoveBarLook moveBarLook(const QWidget* at)
{
    const ZqColors& c = DeskKit::colors(at);
    if (c.isDark())
        return {QStringLiteral("background:rgba(0,0,0,0.35);border:1px solid rgba(255,255,255,0.24);"
                               "border-radius:6px;color:white;"),
                QStringLiteral("color:rgba(255,255,255,0.7);"), QStringLiteral("background:#23262d;color:white;"),
                Qt::white};
    return {QStringLiteral("background:%1;border:1px solid %2;border-radius:6px;color:%3;")
                .arg(DeskKit::css(c.control), DeskKit::css(c.border), DeskKit::css(c.text)),
            QStringLiteral("color:%1;").arg(DeskKit::css(c.mutedInk)),
            QStringLiteral("background:%1;color:%2;").arg(DeskKit::css(c.panel), DeskKit::css(c.text)),
            QColor::fromRgba(c.text)};
}

// A left-pointing chevron: the desk's right chevron mirrored.
QIcon leftChevron(const QColor& ink)
{
    // The shift by 32 followed by the negative scale sends x to 32 - x, so a stroke at x = 10
    // lands at 22 and stays on the 32-pixel picture. The scale alone would push the drawing off
    // its left edge.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 0);
    p.scale(-1, 1);
    ZqIcon(ZqIcon::Glyph::chevronRight).paint(p, QRectF(0, 0, 32, 32), 32, ink);
    return QIcon(picture);
}

} // namespace live_move_bar_parts
} // namespace

namespace lmb = live_move_bar_parts;

LiveMoveBar::LiveMoveBar(LiveTextBoxes* boxes, QString textId, QWidget* parent)
    : QWidget(parent)
    , boxes_(boxes)
    , textId_(std::move(textId))
{
    setObjectName(QStringLiteral("liveMoveBar"));
    const lmb::MoveBarLook look = lmb::moveBarLook(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("liveMoveBarLabel"));
    label_->setStyleSheet(look.label + QStringLiteral("font-size:11px;"));
    row->addWidget(label_);
    row->addSpacing(8);
    lineMode_ = new QComboBox(this);
    lineMode_->setObjectName(QStringLiteral("liveMoveBarLineMode"));
    // Each item carries its multiline flag as data, which chooseLineMode() reads, while refresh()
    // selects by index. Single line must therefore stay at 0 and multiline at 1.
    lineMode_->addItem(tr("Single line"), false);
    lineMode_->addItem(tr("Multiline"), true);
    lineMode_->setFixedHeight(28);
    lineMode_->setStyleSheet(QStringLiteral("QComboBox{") + look.control
                             + QStringLiteral("padding:0 8px;font-size:11px;} QComboBox QAbstractItemView{")
                             + look.menu + QStringLiteral("}"));
    // The activated signal comes from the operator's choice alone, not from setCurrentIndex(), so
    // refresh() does not set off an edit.
    connect(lineMode_, &QComboBox::activated, this, &LiveMoveBar::chooseLineMode);
    row->addWidget(lineMode_);
    row->addStretch(1);
    struct Arrow {
        const char* name;
        double dx, dy;
    };
    static const Arrow kArrows[4] = {{"left", -kStep, 0}, {"up", 0, -kStep}, {"down", 0, kStep}, {"right", kStep, 0}};
    // The icons stand in the same order as kArrows, since one index picks both.
    const QIcon icons[4] = {lmb::leftChevron(look.icon), ZqIcon(ZqIcon::Glyph::arrowUp).toIcon(16, look.icon),
                            ZqIcon(ZqIcon::Glyph::arrowDown).toIcon(16, look.icon),
                            ZqIcon(ZqIcon::Glyph::chevronRight).toIcon(16, look.icon)};
    for (int i = 0; i < 4; ++i) {
        row->addSpacing(4);
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("liveMoveBar_") + QLatin1String(kArrows[i].name));
        button->setFixedSize(30, 28);
        button->setIcon(icons[i]);
        button->setIconSize(QSize(16, 16));
        button->setStyleSheet(QStringLiteral("QToolButton{") + look.control + QStringLiteral("}"));
        const double dx = kArrows[i].dx;
        const double dy = kArrows[i].dy;
        // The steps are captured by value because the loop's locals are gone by the time of a
        // click. The left arrow sends dx = -0.005 and dy = 0.
        connect(button, &QToolButton::clicked, this, [this, dx, dy] {
            if (boxes_)
                LiveDeskTextPanel::nudgeText(*boxes_, textId_, dx, dy);
        });
        row->addWidget(button);
        arrows_[i] = button;
    }
    if (boxes_)
        connect(boxes_, &LiveTextBoxes::changed, this, &LiveMoveBar::refresh);
    refresh();
}

// Places count from 0 and labels from 1, so place 2 reads "Box 3". A box that is not on the stage
// scene gives place -1 and the plain word "Box".
QString LiveMoveBar::label() const
{
    const int place = boxes_ ? boxes_->stagePlace(textId_) : -1;
    return place >= 0 ? tr("Box %1").arg(place + 1) : tr("Box");
}

void LiveMoveBar::refresh()
{
    label_->setText(label());
    const LiveText* text = boxes_ ? boxes_->stageText(textId_) : nullptr;
    const LiveStudio* screen = boxes_ ? boxes_->screen() : nullptr;
    const bool frozen = screen && LiveDeskTextPanel::frozen(screen->state());
    {
        const QSignalBlocker quiet(lineMode_);
        lineMode_->setCurrentIndex(text && text->multiline ? 1 : 0);
    }
    // A missing box or a frozen desk disables all the controls; the line mode also needs the box
    // to be unlocked.
    lineMode_->setEnabled(text && !frozen && !text->locked);
    for (QToolButton* button : arrows_)
        button->setEnabled(text && !frozen);
}

void LiveMoveBar::chooseLineMode(int index)
{
    const LiveText* text = boxes_ ? boxes_->stageText(textId_) : nullptr;
    const bool multiline = lineMode_->itemData(index).toBool();
    // Choosing the mode the box already has stops here, so it causes no render.
    if (!text || text->multiline == multiline)
        return;
    boxes_->setLineMode(textId_, multiline);
}
