/*
 * Shows how an advertisement covers a video of a chosen size and which picture size suits it. Two
 * values hold the state, the current size row and the L-shape flag, and the part under the
 * drop-down is rebuilt from them. A pick in the drop-down goes through chooseVideoShape() to
 * setRow(), a click on a chip through chooseLShape(), and both end in refresh(). That call
 * discards the old chips, diagram and card and makes new ones, so pointers to them hold only until
 * the next refresh.
 */
#include "app/widgets/ad_size_guide_sheet.h"

#include "app/config/app_theme.h"
#include "app/models/project_type_config.h"
#include "app/widgets/themed_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kAdGuidePurple(0x67, 0x3a, 0xb7);

// The deep purple as the appearance in force shows it (lighter on the dark ground).
QColor adGuidePurple() { return AppTheme::ink(kAdGuidePurple); }

struct AdGuideRowLabel {
    const char* key;
    const char* label;
};
// The keys are compared with a row's labelText(), so they must be spelled exactly as it writes
// them. A size without an entry here is still usable: ratioLabel() falls back to its numbers.
constexpr AdGuideRowLabel kAdGuideLabels[] = {
    {"1080x1080", "Square · 1:1"},
    {"1280x720", "Landscape · 16:9"},
    {"720x1280", "Portrait · 9:16"},
    {"864x1080", "Vertical · 4:5"},
};

QLabel* adGuideText(const QString& text, int pixelSize, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// A frame with a corner-to-corner box: the aspect-ratio mark of the title row.
QPixmap adGuideAspectIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(adGuidePurple(), 2));
    // The frame fills the middle 60 % of the height: at size 22 it starts at 4.4 and is 13.2 high.
    // The four lines after it form two brackets, at the upper left and the lower right.
    p.drawRoundedRect(QRectF(2, size * 0.2, size - 4, size * 0.6), 2, 2);
    p.drawLine(QPointF(size * 0.3, size * 0.35), QPointF(size * 0.3, size * 0.45));
    p.drawLine(QPointF(size * 0.3, size * 0.35), QPointF(size * 0.42, size * 0.35));
    p.drawLine(QPointF(size * 0.7, size * 0.65), QPointF(size * 0.7, size * 0.55));
    p.drawLine(QPointF(size * 0.7, size * 0.65), QPointF(size * 0.58, size * 0.65));
    return pixmap;
}

QPixmap adGuideRulerIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(adGuidePurple(), 1.6));
    const QRectF body(1, size * 0.3, size - 2, size * 0.4);
    p.drawRect(body);
    // Five ticks split the ruler into six equal parts, the odd ones shorter than the even ones. At
    // size 18 the body is 16 wide from x = 1, so the third tick stands at 1 + 16 × 3 / 6 = 9.
    for (int i = 1; i < 6; ++i) {
        const double x = body.left() + body.width() * i / 6.0;
        p.drawLine(QPointF(x, body.top()), QPointF(x, body.top() + body.height() * (i % 2 ? 0.35 : 0.55)));
    }
    return pixmap;
}

// The video box with the ad's column and strip, 188 px on its longer side.
class AdGuideDiagram : public QWidget {
public:
    AdGuideDiagram(const ProjectTypeConfig& row, bool lShape, QWidget* parent) : QWidget(parent), row_(row), lShape_(lShape)
    {
        const double d = scale();
        // Adding 0.5 before the cut to int rounds to the nearest pixel. For 1280×720 the scale is
        // 188 / 1280 = 0.146875, so the height of 105.75 becomes 106 and the width 188.
        setFixedSize(int(row.width * d + 0.5), int(row.height * d + 0.5));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double d = scale();
        QPainter p(this);
        const QRectF box(0, 0, row_.width * d, row_.height * d);
        p.fillRect(box, QColor(0x42, 0x42, 0x42));
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("Video"));
        // Takes the plain purple, not the themed one, because the box under it is the same dark
        // grey in every appearance. The alpha lets that box show through.
        QColor band = kAdGuidePurple;
        band.setAlpha(160);
        const double column = row_.lbandColumnWidth * d;
        // The column runs the full height and the strip below the full width, so together they
        // draw the L. Without the L-shape only the strip is painted.
        if (lShape_ && column > 0)
            p.fillRect(QRectF(0, 0, column, box.height()), band);
        const QRectF strip(0, box.height() - row_.bottomBandHeight * d, box.width(), row_.bottomBandHeight * d);
        p.fillRect(strip, band);
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(strip, Qt::AlignCenter, QStringLiteral("AD"));
    }

private:
    // The longer side maps to 188 px, so landscape and portrait diagrams take up the same extent.
    // The row's larger dimension must be above zero.
    double scale() const { return 188.0 / std::max(row_.width, row_.height); }
    // Held by reference, so the row has to outlive the diagram.
    const ProjectTypeConfig& row_;
    bool lShape_;
};

} // namespace

AdSizeGuideSheet::AdSizeGuideSheet(int width, int height, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ad-size-guide"));
    setWindowTitle(QStringLiteral("Ad size guide"));
    setMaximumWidth(380);
    resize(380, 640);
    const ProjectTypeConfig* row = ProjectTypeConfig::lookup(width, height);
    // A size without a row falls back to the square one. setRow() dereferences the result, so the
    // table must contain 1080×1080.
    row_ = row ? row : ProjectTypeConfig::lookup(1080, 1080);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(content);
    icon->setPixmap(adGuideAspectIcon(22));
    titleRow->addWidget(icon);
    titleRow->addWidget(adGuideText(QStringLiteral("Ad size guide"), 17, content, true), 1);
    auto* close = new QPushButton(QStringLiteral("×"), content);
    close->setObjectName(QStringLiteral("ad-guide-close"));
    close->setFlat(true);
    close->setFixedSize(28, 28);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    QLabel* intro = adGuideText(QStringLiteral("How an ad looks and the image size to design for."), 12, content);
    ThemedStyle::set(intro, QStringLiteral("color: @onSurfaceVariant;"));
    column->addWidget(intro);

    column->addWidget(adGuideText(QStringLiteral("Video shape"), 12, content));
    shapes_ = new QComboBox(content);
    shapes_->setObjectName(QStringLiteral("ad-guide-shape"));
    // The visible text is for reading only. The label kept as item data is what setRow() searches
    // for and what a pick hands to chooseVideoShape().
    for (const ProjectTypeConfig& r : ProjectTypeConfig::all())
        shapes_->addItem(ratioLabel(r) + QStringLiteral("   (%1×%2)").arg(r.width).arg(r.height), r.labelText());
    column->addWidget(shapes_);
    // Holds just the widgets that depend on the row and the L-shape flag. refresh() empties it
    // completely, so anything permanent belongs in the outer column.
    dynamic_ = new QVBoxLayout;
    dynamic_->setSpacing(12);
    column->addLayout(dynamic_);
    column->addStretch(1);

    // Needs the filled drop-down and the dynamic layout, so it comes after both. It also makes the
    // card whose labels recommendedText() and description() read.
    setRow(*row_);
    connect(shapes_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the drop-down has no current item, and then there is no key to look
        // up.
        if (index >= 0)
            chooseVideoShape(shapes_->itemData(index).toString());
    });
}

// Returns at once, since show() does not wait for the dialog. The sheet deletes itself on closing,
// so no caller has to keep a pointer to it.
void AdSizeGuideSheet::open(QWidget* parent, int width, int height)
{
    auto* sheet = new AdSizeGuideSheet(width, height, parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setModal(true);
    sheet->show();
}

QString AdSizeGuideSheet::ratioLabel(const ProjectTypeConfig& row)
{
    for (const AdGuideRowLabel& entry : kAdGuideLabels)
        if (row.labelText() == QLatin1String(entry.key))
            return QString::fromUtf8(entry.label);
    return QStringLiteral("%1×%2").arg(row.width).arg(row.height);
}

// Splits a key such as "1280x720" into 1280 and 720. A key with another number of parts, a part
// that is no integer or a size without a row leaves the guide unchanged.
void AdSizeGuideSheet::chooseVideoShape(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    if (!okW || !okH)
        return;
    if (const ProjectTypeConfig* row = ProjectTypeConfig::lookup(w, h))
        setRow(*row);
}

void AdSizeGuideSheet::chooseLShape(bool on)
{
    // A row without a column width has no L-shape to draw, so the request is dropped and the
    // current choice stays.
    if (on && row_->lbandColumnWidth <= 0)
        return;
    lShape_ = on;
    refresh();
}

void AdSizeGuideSheet::setRow(const ProjectTypeConfig& row)
{
    row_ = &row;
    // Each change of size resets the kind of ad: L-shape where the row has a column, bottom banner
    // otherwise. An earlier choice of the banner is not carried over.
    lShape_ = row.lbandColumnWidth > 0;
    const int index = shapes_->findData(row.labelText());
    // After a pick by the user the drop-down already stands on this index. It has to be moved only
    // when the row was set from code.
    if (index >= 0 && index != shapes_->currentIndex()) {
        // Without the blocker the index change would call chooseVideoShape(), which would enter
        // setRow() a second time and rebuild everything twice.
        const QSignalBlocker quiet(shapes_);
        shapes_->setCurrentIndex(index);
    }
    refresh();
}

void AdSizeGuideSheet::refresh()
{
    while (QLayoutItem* item = dynamic_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because this can run inside the click of a chip
            // that is being removed. Hiding the widget at once keeps it from showing beside its
            // replacement until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget in it, so the two are released
        // separately.
        delete item;
    }
    // Cleared first, so that a row without a column leaves it null and chipsShown() answers false.
    chips_ = nullptr;
    if (row_->lbandColumnWidth > 0)
        dynamic_->addWidget(chips_ = typeChips());
    dynamic_->addWidget(diagram(), 0, Qt::AlignHCenter);
    dynamic_->addWidget(recoCard());
}

// Made without a parent: adding it to the dynamic layout gives it one. The marked chip is fixed
// when it is built, and a click changes the mark by having refresh() build both chips again.
QWidget* AdSizeGuideSheet::typeChips()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("ad-guide-chips"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const auto chip = [this, box](const QString& text, bool forL) {
        auto* b = new QPushButton(text, box);
        // Each chip stands for one value of the flag, so exactly one of the two is marked.
        const bool marked = lShape_ == forL;
        b->setObjectName(forL ? QStringLiteral("ad-guide-chip-l") : QStringLiteral("ad-guide-chip-banner"));
        // Both chips in the page's own ink: the app's filled-button look would put its
        // light text on the purple tint.
        ThemedStyle::set(b, marked ? QStringLiteral("QPushButton { border: 1.5px solid #673ab7; border-radius: 14px;"
                                                    " background: rgba(103,58,183,40); color: @onSurface; padding: 4px 12px; }")
                                   : QStringLiteral("QPushButton { border: 1px solid @outline; border-radius: 14px;"
                                                    " background: transparent; color: @onSurface; padding: 4px 12px; }"));
        connect(b, &QPushButton::clicked, this, [this, forL] { chooseLShape(forL); });
        return b;
    };
    row->addWidget(chip(QStringLiteral("L-shape"), true));
    row->addWidget(chip(QStringLiteral("Bottom banner"), false));
    return box;
}

// The diagram gets the row and flag as they are now. A later change makes a new diagram instead of
// updating this one.
QWidget* AdSizeGuideSheet::diagram() { return new AdGuideDiagram(*row_, lShape_, nullptr); }

QWidget* AdSizeGuideSheet::recoCard()
{
    const ProjectTypeConfig& r = *row_;
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("ad-guide-reco"));
    card->setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(card, QStringLiteral("#ad-guide-reco { background: rgba(103,58,183,28); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(adGuideRulerIcon(18));
    head->addWidget(icon);
    head->addWidget(adGuideText(lShape_ ? QStringLiteral("L-shape ad") : QStringLiteral("Bottom banner ad"), 14, card, true), 1);
    column->addLayout(head);
    // An L-shape picture covers the whole frame, so its height is the video's, while a banner is
    // only as high as the bottom band. For a 1280×720 row the L-shape text reads "1280 × 720 px".
    const int x = lShape_ ? r.height : r.bottomBandHeight;
    recommended_ = adGuideText(QStringLiteral("Recommended size:  %1 × %2 px").arg(r.width).arg(x), 13, card);
    recommended_->setObjectName(QStringLiteral("ad-guide-size"));
    column->addWidget(recommended_);
    // The two texts use different measures: column width and band height for the L-shape, full
    // video width and band height for the banner.
    description_ = adGuideText(
        lShape_ ? QStringLiteral("Full-frame PNG with a TRANSPARENT centre. Your design fills the left %1px column + the "
                                 "bottom %2px strip (the “L”). The video shows through the clear middle.")
                      .arg(r.lbandColumnWidth)
                      .arg(r.bottomBandHeight)
                : QStringLiteral("A full-width strip across the bottom. Make it %1px wide; height up to %2px (taller "
                                 "images are scaled down to fit).")
                      .arg(r.width)
                      .arg(r.bottomBandHeight),
        12, card);
    column->addWidget(description_);
    QLabel* format = adGuideText(lShape_ ? QStringLiteral("Format: PNG with transparency")
                                         : QStringLiteral("Format: PNG (transparency optional)"),
                                 12, card);
    QFont italic = format->font();
    italic.setItalic(true);
    format->setFont(italic);
    column->addWidget(format);
    return card;
}

bool AdSizeGuideSheet::chipsShown() const { return chips_ != nullptr; }
// Reads the label of the latest card, which exists from the constructor on because setRow() ends
// in a refresh.
QString AdSizeGuideSheet::recommendedText() const { return recommended_->text(); }
QString AdSizeGuideSheet::description() const { return description_->text(); }
