/*
 * Shows a card with a picture above a title row and runs a callback when it is tapped. The card
 * itself has no layout: resizeEvent() places the picture, the overlay and the title row by hand,
 * then calls fitTitle() to cut the title to the label's new width. The full title is kept apart
 * from the label's text, so each resize cuts it afresh and title() returns it whole.
 */
#include "app/widgets/tutorial_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/config/app_theme.h"
#include "app/widgets/cached_image.h"

namespace {

constexpr int kTutorialRadius = 12;
constexpr int kTutorialBadge = 56;

// The gradient and the play badge over the picture.
class TutorialPlayOverlay : public QWidget {
public:
    explicit TutorialPlayOverlay(QWidget* parent) : QWidget(parent)
    {
        // The overlay covers the whole picture, so without this it would be the widget receiving
        // the clicks there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 64));
        p.fillRect(rect(), shade);
        const QRectF badge(width() / 2.0 - kTutorialBadge / 2.0, height() / 2.0 - kTutorialBadge / 2.0, kTutorialBadge,
                           kTutorialBadge);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(badge);
        QPainterPath play;
        const QPointF c = badge.center();
        // The triangle reaches 7 px left of the badge's centre but 13 px right, which puts its
        // centre of mass (-7 + 13 - 7) / 3, about a third of a pixel, from the middle.
        play.moveTo(c + QPointF(-7, -11));
        play.lineTo(c + QPointF(13, 0));
        play.lineTo(c + QPointF(-7, 11));
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
    }
};

// Clips its children's area to rounded top corners.
class TutorialPictureArea : public QWidget {
public:
    explicit TutorialPictureArea(QWidget* parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent*) override
    {
        QPainterPath path;
        // The shape is one radius taller than the widget, so its lower rounded corners fall below
        // the edge and only the top two are cut. The mask is in widget pixels and has to be
        // rebuilt at each new size.
        path.addRoundedRect(QRectF(0, 0, width(), height() + kTutorialRadius), kTutorialRadius, kTutorialRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

TutorialCard::TutorialCard(const QString& title, const QString& thumbnailUrl, std::function<void()> onTap,
                           QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("tutorialCard"));
    setCursor(Qt::PointingHandCursor);
    const ThemeColors& colours = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("QFrame#tutorialCard { border: 1px solid %1; border-radius: %2px; background: %3; }")
                      .arg(colours.outlineVariant.name())
                      .arg(kTutorialRadius)
                      .arg(colours.surface.name()));

    picture_ = new TutorialPictureArea(this);
    picture_->setAutoFillBackground(true);
    QPalette pal = picture_->palette();
    pal.setColor(QPalette::Window, colours.surfaceVariant);
    picture_->setPalette(pal);
    // Without an address no image is made, and the plain fill set above shows behind the badge.
    if (!thumbnailUrl.isEmpty())
        image_ = new CachedImage(thumbnailUrl, CachedImage::Fit::cover, picture_);
    overlay_ = new TutorialPlayOverlay(picture_);

    titleRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(titleRow_);
    row->setContentsMargins(12, 6, 12, 6);
    title_ = new QLabel(titleRow_);
    title_->setObjectName(QStringLiteral("tutorialTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont tf = title_->font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    // Room for the two lines that fitTitle() produces, with 2 px to spare.
    title_->setMaximumHeight(QFontMetrics(tf).lineSpacing() * 2 + 2);
    fullTitle_ = title;
    title_->setText(title);
    title_->setToolTip(title);
    auto* open = new QLabel(QStringLiteral("↗"), titleRow_);
    open->setProperty("role", QStringLiteral("secondary"));
    row->addWidget(title_, 1);
    row->addWidget(open, 0, Qt::AlignTop);
}

QString TutorialCard::title() const
{
    return fullTitle_;
}

// Two lines at most; a longer title ends in an ellipsis on its second line.
void TutorialCard::fitTitle()
{
    const int width = title_->width();
    if (width <= 0)
        return;
    const QFontMetrics metrics(title_->font());
    QTextLayout layout(fullTitle_, title_->font());
    layout.beginLayout();
    // Only the first line is laid out, to learn where the wrap falls; the remainder is measured as
    // one run of text.
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int rest = first.textStart() + first.textLength();
    if (rest >= fullTitle_.size()) {
        title_->setText(fullTitle_);
        return;
    }
    // If a 40-character title wraps after 22, rest is 22: those 22 form the first line, trimmed
    // because it can end in the space it broke at, and the other 18 are shortened only if they are
    // wider than the label.
    const QString second = metrics.elidedText(fullTitle_.mid(rest), Qt::ElideRight, width);
    title_->setText(fullTitle_.left(rest).trimmed() + QLatin1Char('\n') + second);
}

void TutorialCard::tap()
{
    if (onTap_)
        onTap_();
}

void TutorialCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the button outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QFrame::mouseReleaseEvent(event);
}

void TutorialCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The height follows the width at 16:9, so a card 320 wide gets a picture 180 high and the
    // title row takes what is left. The 1 px inset keeps the picture off the card's border.
    const int pictureHeight = width() * 9 / 16;
    picture_->setGeometry(1, 1, width() - 2, pictureHeight);
    if (image_)
        image_->setGeometry(picture_->rect());
    overlay_->setGeometry(picture_->rect());
    overlay_->raise();
    titleRow_->setGeometry(0, pictureHeight, width(), height() - pictureHeight);
    // Applies the row's layout at once, because fitTitle() reads the label's width and could
    // otherwise measure against the old one.
    titleRow_->layout()->activate();
    fitTitle();
}
