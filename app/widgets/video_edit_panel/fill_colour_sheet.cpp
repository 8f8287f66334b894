/*
 * Shows a sheet with two colour tiles and, for a box already filled, an entry that empties it.
 * Each tap ends the sheet with a small integer code, and ask() awaits that code and translates it
 * back into a colour, kClear or nothing. The optional locked colour decides, through
 * tileEnabled(), which tiles react and how they are marked.
 */
#include "app/widgets/video_edit_panel/fill_colour_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"

namespace {

// Shares one number space with the tile codes 1 and 2 below, so it must stay different from both;
// ask() tells the outcomes apart by this code alone.
constexpr int kFillSheetClearCode = 3;

// The sheet finishes with an int, and an opaque colour such as 0xFF00FF00 is too large for a
// positive 32-bit one, so a code travels in its place. A colour other than green counts as blue.
int fillSheetCodeOf(std::uint32_t colour) { return colour == MediaPanelRules::kFillGreen ? 1 : 2; }

} // namespace

bool FillColourSheet::tileEnabled(std::uint32_t colour, std::optional<std::uint32_t> locked)
{
    return !locked || *locked == colour;
}

FillColourSheet::FillColourSheet(QWidget* context, std::optional<std::uint32_t> locked, bool boxHasFill)
    : BottomSheet(context, {boxHasFill ? 0.5 : 0.4, 0.3, 0.9})
{
    setObjectName(QStringLiteral("fillColourSheet"));
    auto* title = new QLabel(QStringLiteral("Fill this box with"), card());
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    body()->addWidget(title);
    green_ = makeTile(MediaPanelRules::kFillGreen, locked);
    blue_ = makeTile(MediaPanelRules::kFillBlue, locked);
    body()->addWidget(green_);
    body()->addWidget(blue_);
    if (locked) {
        auto* note = new QLabel(QStringLiteral("A frame uses one colour. Clear the filled boxes to switch to the other."), card());
        note->setObjectName(QStringLiteral("fillLockNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::current().colors.onSurfaceVariant.name()));
        body()->addWidget(note);
    }
    // Without a fill, clear_ stays null, so callers of clearEntry() must expect a null pointer.
    if (boxHasFill) {
        auto* rule = new QFrame(card());
        rule->setFrameShape(QFrame::HLine);
        body()->addWidget(rule);
        clear_ = new QPushButton(QStringLiteral("⌫  Clear colour\nEmpty this box"), card());
        clear_->setObjectName(QStringLiteral("fillClear"));
        clear_->setFlat(true);
        clear_->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
        connect(clear_, &QPushButton::clicked, this, [this] { finish(kFillSheetClearCode); });
        body()->addWidget(clear_);
    }
    body()->addStretch(1);
}

QPushButton* FillColourSheet::makeTile(std::uint32_t colour, std::optional<std::uint32_t> locked)
{
    const bool enabled = tileEnabled(colour, locked);
    const QString label = MediaPanelRules::fillLabel(colour);
    // Three cases: locked to green, the green tile gets the check mark and the blue one the
    // padlock; with no lock, both marks are empty.
    const QString mark = locked && *locked == colour ? QStringLiteral("✔") : enabled ? QString() : QStringLiteral("🔒");
    auto* tile = new QPushButton(card());
    tile->setObjectName(QStringLiteral("fillTile") + label);
    tile->setEnabled(enabled);
    tile->setFlat(true);
    tile->setMinimumHeight(52);
    auto* row = new QHBoxLayout(tile);
    auto* swatch = new QLabel(tile);
    swatch->setFixedSize(32, 32);
    QColor c = QColor::fromRgba(colour);
    // The swatch has a fixed stylesheet colour, so the disabled look is made by lowering its
    // alpha. HexArgb is needed below because the default colour name drops the alpha.
    c.setAlphaF(enabled ? 1.0f : 0.3f);
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(c.name(QColor::HexArgb)));
    row->addWidget(swatch);
    auto* name = new QLabel(label, tile);
    name->setStyleSheet(QStringLiteral("font-size: 15px;"));
    row->addWidget(name, 1);
    auto* right = new QLabel(mark, tile);
    right->setObjectName(QStringLiteral("fillTileMark"));
    right->setStyleSheet(mark == QStringLiteral("✔") ? QStringLiteral("color: #2e7d32; font-size: 18px;")
                                                     : QStringLiteral("color: grey; font-size: 16px;"));
    row->addWidget(right);
    const int code = fillSheetCodeOf(colour);
    connect(tile, &QPushButton::clicked, this, [this, code] { finish(code); });
    return tile;
}

QPushButton* FillColourSheet::tile(std::uint32_t colour) const
{
    return colour == MediaPanelRules::kFillGreen ? green_ : blue_;
}

// The result is 64 bits wide so that a full unsigned 32-bit colour and the negative kClear fit in
// one value without colliding. A code other than the three known ones counts as a dismissal.
QCoro::Task<std::optional<std::int64_t>> FillColourSheet::ask(QWidget* context, std::optional<std::uint32_t> locked,
                                                               bool boxHasFill)
{
    auto running = BottomSheet::run(new FillColourSheet(context, locked, boxHasFill));
    const int code = co_await running;
    if (code == 1)
        co_return std::int64_t(MediaPanelRules::kFillGreen);
    if (code == 2)
        co_return std::int64_t(MediaPanelRules::kFillBlue);
    if (code == kFillSheetClearCode)
        co_return kClear;
    co_return std::nullopt;
}
