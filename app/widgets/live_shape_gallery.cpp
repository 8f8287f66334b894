/*
 * Builds the shape presets and shows the card they are picked from. showShapeGallery puts one tab
 * page at a time into a scroll area and gives each page the same pick callback, which stores the
 * preset in a shared slot and then closes the card; the waiting coroutine resumes and returns the
 * slot. Shape and icon tiles call pick at once, while the vector page first sends the pasted text
 * through vectorPreset and stays open with a message when that fails. A tab change builds its page
 * anew, so text typed on the vector page is lost on a switch.
 */
#include "app/widgets/live_shape_gallery.h"

#include "app/config/zq_colors.h"
#include "app/models/live/elements/icon_choices.h"
#include "app/services/live/live_svg.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_card.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/shape_thumb.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

namespace {

// Passing nullopt as fill leaves the shape unfilled, which is how the outline and line presets are
// made. Fields not set here, such as sides or svg, keep the defaults of ShapeSpec, and callers
// fill them in afterwards.
ShapeSpec presetSpec(ShapeKind kind, std::optional<ElementFill> fill, std::optional<ElementStroke> stroke = std::nullopt,
                     double radius = 0)
{
    ShapeSpec s;
    s.kind = kind;
    s.style.fill = std::move(fill);
    s.style.stroke = std::move(stroke);
    s.style.radius = CornerRadii::all(radius);
    return s;
}

// Colours are packed as 0xAARRGGBB. The 64-bit type keeps them positive: 0xFFC62828 would not fit
// a signed 32-bit integer.
ElementFill presetSolid(std::int64_t c)
{
    return ElementFill{SolidFill{c}};
}

// An empty dash list means a solid line. Cap, join and alignment stay at the defaults of
// ElementStroke.
ElementStroke presetStroke(std::int64_t c, double width, std::vector<double> dash = {})
{
    ElementStroke s;
    s.color = c;
    s.width = width;
    s.dash = std::move(dash);
    return s;
}

// A card with the preset's picture and name; a click picks it.
class GalleryTile : public QWidget {
public:
    // The preset is read here and not kept; the tile holds on to nothing but the callback.
    GalleryTile(const ShapePreset& preset, std::function<void()> pick, QWidget* parent)
        : QWidget(parent)
        , pick_(std::move(pick))
    {
        setFixedWidth(94);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("galleryTile_") + preset.name);
        const ZqColors& c = ZqColors::of(parent);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(4);
        auto* thumb = new ShapeThumb(preset.spec, true, 0, this);
        thumb->setFixedHeight(52);
        column->addWidget(thumb);
        auto* name = new QLabel(this);
        // The font has to be applied before the next line measures the name with it.
        ZqText::label(c).sized(11.5).applyTo(name);
        // 94 - 12 is the tile width less the 6 pixel margins on both sides, so 82 pixels are left
        // for the name. As the width is fixed, shortening it once is enough.
        name->setText(QFontMetrics(name->font()).elidedText(preset.name, Qt::ElideRight, 94 - 12));
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath card;
        // A 1 pixel pen is centred on its path. Moving the path in by half a pixel keeps the whole
        // border inside the widget: on a 94 wide tile it runs from 0.5 to 93.5 and the pen covers
        // 0 to 94.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(card, ZqText::color(c.panelHi));
        p.strokePath(card, QPen(ZqText::color(c.border), 1));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the tile before letting go cancels the click. The callback comes last
        // because it closes the card this tile sits in.
        if (rect().contains(event->position().toPoint()) && pick_)
            pick_();
    }

private:
    std::function<void()> pick_;
};

// The page is returned without a parent, so the caller must give it an owner. The click handlers
// copy both pick and the preset, since the list passed in can be a temporary that is gone before
// the first click.
QWidget* galleryTiles(const QList<ShapePreset>& presets, const std::function<void(const ShapePreset&)>& pick)
{
    auto* page = new QWidget;
    auto* flow = new FlowLayout(page, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ShapePreset& preset : presets)
        flow->addWidget(new GalleryTile(preset, [pick, preset] { pick(preset); }, page));
    return page;
}

QWidget* galleryVectorTab(const std::function<void(const ShapePreset&)>& pick)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("galleryVector"));
    const ZqColors& c = ZqColors::of();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* field = new QPlainTextEdit(page);
    field->setObjectName(QStringLiteral("galleryVectorText"));
    field->setPlaceholderText(QObject::tr("Paste an SVG here"));
    QFont mono = ZqText::font(12, 400);
    field->setFont(mono);
    const int line = QFontMetrics(mono).lineSpacing();
    // The field is held between six and ten text lines, plus 12 pixels. With a line spacing of 15
    // that is 102 to 162 pixels.
    field->setMinimumHeight(6 * line + 12);
    field->setMaximumHeight(10 * line + 12);
    // HexArgb keeps the alpha channel, which a plain name() would drop.
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }")
                             .arg(ZqText::color(c.panelHi).name(QColor::HexArgb), ZqText::color(c.text).name(QColor::HexArgb),
                                  ZqText::color(c.border).name(QColor::HexArgb)));
    column->addWidget(field);
    auto* error = new QLabel(page);
    error->setObjectName(QStringLiteral("galleryVectorError"));
    ZqText::body(c).colored(ZqText::color(c.redText)).applyTo(error);
    error->setWordWrap(true);
    // Measured after applyTo, so the two-line limit follows the label's real font.
    error->setMaximumHeight(2 * QFontMetrics(error->font()).lineSpacing() + 4);
    error->hide();
    column->addWidget(error);
    column->addSpacing(8);
    auto* add = new ZqButton(QObject::tr("Add vector"), page);
    add->setObjectName(QStringLiteral("galleryVectorAdd"));
    add->setPrimary(true);
    add->setIcon(ZqIcon::Glyph::add);
    column->addWidget(add, 0, Qt::AlignLeft);
    column->addStretch(1);
    // The page is the context object and also the parent of field and error, so the connection
    // ends together with the widgets it points to. A refused text stays in the field to be
    // corrected and tried again.
    QObject::connect(add, &QAbstractButton::clicked, page, [field, error, pick] {
        std::variant<ShapePreset, QString> made = vectorPreset(field->toPlainText());
        if (const auto* preset = std::get_if<ShapePreset>(&made)) {
            pick(*preset);
            return;
        }
        error->setText(std::get<QString>(made));
        error->show();
    });
    return page;
}

} // namespace

QList<ShapePreset> shapePresets()
{
    // Equal pixels on a 1920 x 1080 canvas need different fractions: 0.10 * 1920 and 0.1777... *
    // 1080 are both 192. The 0.12 and 0.2133... pairs below give 230.4 on both sides in the same
    // way.
    constexpr double kSquareW = 0.10, kSquareH = 0.17777777777777778;
    ShapeSpec hexagon = presetSpec(ShapeKind::polygon, presetSolid(0xFF00838F));
    hexagon.sides = 6;
    ShapeSpec star = presetSpec(ShapeKind::star, presetSolid(0xFFFBC02D));
    star.sides = 5;
    star.inner = 0.45;
    ShapeSpec burst = presetSpec(ShapeKind::star, presetSolid(0xFFE53935));
    burst.sides = 12;
    burst.inner = 0.7;
    LinearFill gradient;
    gradient.angle = 0;
    gradient.stops = {GradientStop{0, 0xFFC62828}, GradientStop{1, 0xFF6A1B9A}};
    // An entry has either a fill or a stroke, not both. The names are translated at each call, so
    // they follow the language in use then.
    return {
        {QObject::tr("Rectangle"), presetSpec(ShapeKind::rect, presetSolid(0xFFC62828)), 0.30, 0.12},
        {QObject::tr("Rounded"), presetSpec(ShapeKind::rect, presetSolid(0xFF1565C0), std::nullopt, 24), 0.30, 0.12},
        {QObject::tr("Pill"), presetSpec(ShapeKind::rect, presetSolid(0xFFF57C00), std::nullopt, 999), 0.22, 0.08},
        {QObject::tr("Gradient bar"), presetSpec(ShapeKind::rect, ElementFill{gradient}), 0.50, 0.08},
        {QObject::tr("Outline box"), presetSpec(ShapeKind::rect, std::nullopt, presetStroke(0xFFFFFFFF, 6), 12), 0.30, 0.20},
        {QObject::tr("Circle"), presetSpec(ShapeKind::ellipse, presetSolid(0xFFE53935)), kSquareW, kSquareH},
        {QObject::tr("Ring"), presetSpec(ShapeKind::ellipse, std::nullopt, presetStroke(0xFFFBC02D, 14)), 0.12,
         0.21333333333333332},
        {QObject::tr("Line"), presetSpec(ShapeKind::line, std::nullopt, presetStroke(0xFFFFFFFF, 6)), 0.30, 0.03},
        {QObject::tr("Dashed line"), presetSpec(ShapeKind::line, std::nullopt, presetStroke(0xFFFFFFFF, 6, {18, 12})), 0.30,
         0.03},
        {QObject::tr("Arrow"), presetSpec(ShapeKind::arrow, std::nullopt, presetStroke(0xFFFBC02D, 10)), 0.20, 0.08},
        {QObject::tr("Triangle"), presetSpec(ShapeKind::triangle, presetSolid(0xFF2E7D32)), kSquareW, kSquareH},
        {QObject::tr("Hexagon"), hexagon, kSquareW, kSquareH},
        {QObject::tr("Star"), star, kSquareW, kSquareH},
        {QObject::tr("Burst"), burst, 0.12, 0.21333333333333332},
    };
}

ShapePreset iconPreset(const QString& name, std::int64_t glyph)
{
    ShapeSpec spec = presetSpec(ShapeKind::icon, presetSolid(0xFFFFFFFF));
    spec.icon = glyph;
    // Square on the canvas: 0.07 * 1920 and 0.12444... * 1080 are both 134.4 pixels.
    return {name, spec, 0.07, 0.12444444444444445};
}

std::variant<ShapePreset, QString> vectorPreset(const QString& text)
{
    // The trimmed text is what gets measured, parsed and stored, so blank space around the SVG
    // does not count towards the limit.
    const QString trimmed = text.trimmed();
    // Checked before parsing, so oversized text does not reach the parser. A text of exactly the
    // limit is accepted.
    if (trimmed.size() > ShapeSpec::kMaxSvgChars)
        return QObject::tr("This vector is too big.");
    // Empty text skips the parser and ends in the same message as unreadable text.
    const std::shared_ptr<const LiveSvg> art = trimmed.isEmpty() ? nullptr : LiveSvg::parse(trimmed);
    if (!art)
        return QObject::tr("This vector cannot be read. Paste an SVG with shapes or paths.");
    ShapeSpec spec = presetSpec(ShapeKind::svg, std::nullopt);
    spec.svg = trimmed;
    const QRectF box = art->viewBox();
    // The width is fixed at 0.25 * 1920 = 480 pixels and the height follows the view box. A 200 x
    // 50 box gives 50 * 480 / 200 = 120 pixels, or 120 / 1080 = 0.111. A very flat or tall box is
    // clamped to 0.03 or 0.9, and a box without width takes 0.9 instead of dividing by zero.
    const double height = std::clamp(box.width() > 0 ? box.height() * 480 / box.width() / 1080 : 0.9, 0.03, 0.9);
    // Refused here, with the reason, rather than drawn as nothing on the canvas: the size
    // it is placed at on a 1920 x 1080 program, as its bake paints it (twice over,
    // without anti-aliasing).
    const double placed = std::max(0.25 * 1920, height * 1080);
    // An empty refusal means the art can be painted. Square art is placed at 480 pixels and tested
    // at 960; the message names the placed size, not the doubled one.
    if (!art->paintRefusal(2 * placed, false).isEmpty())
        return QObject::tr("This vector is too detailed to paint at %1 pixels.").arg(QLocale().toString(qRound64(placed)));
    return ShapePreset{QObject::tr("Vector"), spec, 0.25, height};
}

QCoro::Task<std::optional<ShapePreset>> showShapeGallery(QWidget* context)
{
    auto* card = new ZqCard;
    card->setObjectName(QStringLiteral("shapeGallery"));
    const ZqColors& c = ZqColors::of(context);
    // The slot is shared because pick is copied into many click handlers, and each copy must write
    // to the place the coroutine reads at the end.
    auto chosen = std::make_shared<std::optional<ShapePreset>>();
    QPointer<ZqCard> guard(card);
    // The slot is filled before closing, since closing is what lets the coroutine go on and read
    // it. The value true just marks the close as a choice; the preset itself travels through the
    // slot.
    auto pick = [chosen, guard](const ShapePreset& preset) {
        *chosen = preset;
        if (guard)
            guard->close(true);
    };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(10);
    auto* title = new QLabel(QObject::tr("Add a shape"), card);
    ZqText::title(c).sized(15).applyTo(title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* tabs = new ZqSegmented({{0, QObject::tr("Shapes")}, {1, QObject::tr("Icons")}, {2, QObject::tr("Vector")}}, 0, card);
    tabs->setObjectName(QStringLiteral("galleryTabs"));
    column->addWidget(tabs);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("galleryPage"));
    // The page takes the width of the viewport, so the tiles wrap inside it and no horizontal
    // scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                                         "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                              .arg(ZqText::color(c.border).name(QColor::HexArgb)));
    scroll->setFixedSize(440, 380);
    column->addWidget(scroll);
    auto showTab = [scroll, tabs, pick](int tab) {
        tabs->setValue(tab);
        QWidget* page = nullptr;
        if (tab == 0) {
            page = galleryTiles(shapePresets(), pick);
        } else if (tab == 1) {
            QList<ShapePreset> icons;
            for (const IconChoice& choice : iconChoices())
                icons.push_back(iconPreset(QString::fromLatin1(choice.name), choice.codePoint));
            page = galleryTiles(icons, pick);
        } else {
            page = galleryVectorTab(pick);
        }
        // The scroll area takes ownership of the new page and deletes the one it held before,
        // along with that page's handlers.
        scroll->setWidget(page);
    };
    showTab(0);
    QObject::connect(tabs, &ZqSegmented::tapped, card, [showTab](const QVariant& v) { showTab(v.toInt()); });
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new ZqButton(QObject::tr("Cancel"), card);
    cancel->setObjectName(QStringLiteral("galleryCancel"));
    QObject::connect(cancel, &QAbstractButton::clicked, card, [guard] {
        if (guard)
            guard->close(std::nullopt);
    });
    actions->addWidget(cancel);
    column->addLayout(actions);
    // The context can be destroyed while the coroutine waits, so it is watched from before the
    // wait and the raw pointer is not used afterwards.
    QPointer<QWidget> opener(context);
    // The size is the same for any window: 440 plus the two 16 pixel side margins, and 380 plus
    // 150 for the title, tabs, buttons and spacing.
    auto task = ZqCard::run(context, card, [](QSize) { return QSize(440 + 32, 380 + 150); });
    const std::optional<QVariant> closed = co_await task;
    // Cancel closes with nullopt and ends here. A context that is gone also gives nothing, even if
    // a preset was picked.
    if (!opener || !closed)
        co_return std::nullopt;
    co_return *chosen;
}
