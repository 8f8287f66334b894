#include "app/screens/new_project_screen.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/config/app_theme.h"
#include "app/models/project_type_config.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_picker_screen.h"
#include "app/widgets/glass_container.h"

namespace {

constexpr int kSpacing = 12;
constexpr double kCardAspect = 0.85; // width / height

// The crop mark of a size: a rounded outline of the shape with two corner ticks.
void paintCropIcon(QPainter& p, const QRectF& box, ProjectSizeLook::Icon icon, const QColor& colour)
{
    QSizeF shape(16, 16);
    switch (icon) {
    case ProjectSizeLook::Icon::square: shape = {14, 14}; break;
    case ProjectSizeLook::Icon::landscape: shape = {18, 11}; break;
    case ProjectSizeLook::Icon::portrait: shape = {11, 18}; break;
    case ProjectSizeLook::Icon::din: shape = {12, 16}; break;
    case ProjectSizeLook::Icon::free: shape = {16, 13}; break;
    }
    const QRectF r(box.center() - QPointF(shape.width() / 2, shape.height() / 2), shape);
    p.setPen(QPen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.drawLine(r.topLeft() + QPointF(-3, 0), r.topLeft());
    p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(0, 3));
    if (icon == ProjectSizeLook::Icon::free)
        p.drawLine(r.topLeft() + QPointF(3, 3), r.bottomRight() - QPointF(3, 3));
}

// The 90 x 90 square with the size's frame in the middle.
class SizeFrame : public QWidget {
public:
    SizeFrame(int w, int h, ProjectSizeLook::Icon icon, QWidget* parent)
        : QWidget(parent), frame_(ProjectSizeLook::frameSize(w, h)), icon_(icon)
    {
        setFixedSize(90, 90);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(45 - frame_.width() / 2, 45 - frame_.height() / 2), frame_);
        QColor a = c.primary, b = c.tertiary, border = c.primary;
        a.setAlphaF(0.15);
        b.setAlphaF(0.15);
        border.setAlphaF(0.40);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setBrush(g);
        p.setPen(QPen(border, 1.5));
        p.drawRoundedRect(r, 6, 6);
        paintCropIcon(p, r, icon_, c.primary);
    }

private:
    QSizeF frame_;
    ProjectSizeLook::Icon icon_;
};

// A glass card that reports a click.
class TappableCard : public GlassContainer {
public:
    TappableCard(QWidget* child, std::function<void()> onTap)
        : GlassContainer(child, 8, {}, 14), onTap_(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

ProjectSizeLook ProjectSizeLook::of(const ProjectTypeConfig& row)
{
    struct Entry {
        const char* key;
        const char* label;
        const char* ratio;
        Icon icon;
    };
    static const Entry kEntries[] = {
        {"1080x1080", "Square Post", "1:1", Icon::square},
        {"1280x720", "Landscape", "16:9", Icon::landscape},
        {"720x1280", "Portrait / Reel", "9:16", Icon::portrait},
        {"864x1080", "Vertical HD", "4:5", Icon::din},
    };
    for (const Entry& e : kEntries)
        if (std::strcmp(e.key, row.label) == 0)
            return {QString::fromLatin1(e.label), QString::fromLatin1(e.ratio), e.icon};
    return {row.labelText(), QStringLiteral("%1x%2").arg(row.width).arg(row.height), Icon::free};
}

QSizeF ProjectSizeLook::frameSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {80, 80};
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    const double other = 80.0 * shorter / longer;
    return width >= height ? QSizeF(80, other) : QSizeF(other, 80);
}

SizeCardGrid::SizeCardGrid(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SizeCardGrid::addCard(QWidget* card)
{
    card->setParent(this);
    cards_.push_back(card);
    updateGeometry();
}

int SizeCardGrid::columnsFor(int width)
{
    return width >= 900 ? 4 : width >= 600 ? 3 : 2;
}

QSize SizeCardGrid::cardSize(int width) const
{
    const int cols = columnsFor(width);
    const int w = std::max(1, (width - (cols - 1) * kSpacing) / cols);
    return {w, int(w / kCardAspect)};
}

int SizeCardGrid::heightForWidth(int width) const
{
    const int cols = columnsFor(width);
    const int rows = (int(cards_.size()) + cols - 1) / cols;
    return rows * cardSize(width).height() + std::max(0, rows - 1) * kSpacing;
}

QSize SizeCardGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void SizeCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cols = columns();
    const QSize card = cardSize(width());
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const int row = int(i) / cols;
        const int col = int(i) % cols;
        cards_[i]->setGeometry(col * (card.width() + kSpacing), row * (card.height() + kSpacing), card.width(),
                               card.height());
    }
}

NewProjectScreen::NewProjectScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newProjectScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AccountChrome::topBar(QStringLiteral("New Project"), QStringLiteral("newProjectBar"), this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->pop();
    }));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(16);
    column->addWidget(AccountChrome::heading(QStringLiteral("Choose project size"), 18, true, body));
    grid_ = new SizeCardGrid(body);
    for (const ProjectTypeConfig& row : ProjectTypeConfig::all())
        grid_->addCard(sizeCard(row));
    column->addWidget(grid_);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

QWidget* NewProjectScreen::sizeCard(const ProjectTypeConfig& row)
{
    const ProjectSizeLook look = ProjectSizeLook::of(row);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(6);
    column->addWidget(new SizeFrame(row.width, row.height, look.icon, content), 0, Qt::AlignHCenter);
    auto* label = AccountChrome::heading(look.label, 15, true, content);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    auto* ratio = AccountChrome::heading(look.ratio, 12, false, content);
    ratio->setAlignment(Qt::AlignCenter);
    // The quieter text tone: the outline tone is for lines and reads near 3:1 as text.
    ratio->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.onSurfaceVariant.name()));
    column->addWidget(ratio);
    const ProjectTypeConfig* rowPtr = &row;
    auto* card = new TappableCard(content, [this, rowPtr] { openPicker(*rowPtr); });
    card->setObjectName(QStringLiteral("sizeCard_") + row.labelText());
    return card;
}

void NewProjectScreen::openPicker(const ProjectTypeConfig& row)
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->push(new TemplatePickerScreen(row, false));
}
