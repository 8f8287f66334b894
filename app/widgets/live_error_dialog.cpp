#include "app/widgets/live_error_dialog.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"

namespace {

constexpr int kErrorDialogMaxWidth = 560;
constexpr int kErrorDialogRadius = 18;
constexpr int kErrorDetailsMaxHeight = 160;
constexpr int kErrorEntryMs = 220;

LiveErrorDialog::ClipboardWriter& errorClipboardWriter()
{
    static LiveErrorDialog::ClipboardWriter writer;
    return writer;
}

QString errorWriteClipboard(const QString& text)
{
    if (const auto& writer = errorClipboardWriter())
        return writer(text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    clipboard->setText(text);
    return clipboard->text();
}

// A glyph that can be clicked (the copy and check icons) or only shown.
class LiveErrorGlyph : public QAbstractButton {
public:
    LiveErrorGlyph(ZqIcon icon, int size, bool muted, QWidget* parent)
        : QAbstractButton(parent)
        , icon_(icon)
        , size_(size)
        , muted_(muted)
    {
        setFixedSize(size + 8, size + 8);
    }
    void setGlyph(ZqIcon icon)
    {
        icon_ = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        icon_.paint(p, rect(), size_, ZqText::color(muted_ ? c.textMuted : c.text));
    }

private:
    ZqIcon icon_;
    int size_;
    bool muted_;
};

// The error badge: a 34 px disc at 14 % red holding the 20 px error icon.
class LiveErrorBadge : public QWidget {
public:
    explicit LiveErrorBadge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(c.red, 0.14));
        p.drawEllipse(rect());
        ZqIcon(ZqIcon::Glyph::errorOutline).paint(p, rect(), 20, ZqText::color(c.red));
    }
};

// The "Details" area: chevron and label; a click toggles.
class LiveErrorDetailsToggle : public QWidget {
public:
    LiveErrorDetailsToggle(LiveErrorDialog* dialog, QWidget* parent)
        : QWidget(parent)
        , dialog_(dialog)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        ZqIcon(dialog_->isExpanded() ? ZqIcon::Glyph::chevronUp : ZqIcon::Glyph::chevronDown)
            .paint(p, QRectF(0, 0, 20, height()), 20, ZqText::color(c.textMuted));
        const ZqTextStyle s = ZqText::label(c);
        p.setFont(s.font);
        p.setPen(s.color);
        p.drawText(QRect(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Details"));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            dialog_->toggleDetails();
    }

private:
    LiveErrorDialog* dialog_;
};

// The details box: the raised panel, 1 px border, radius 10, 10 px inside; the text
// scrolls within it.
class LiveErrorDetailsBox : public QWidget {
public:
    explicit LiveErrorDetailsBox(QWidget* parent)
        : QWidget(parent)
        , area_(new QScrollArea(this))
    {
        area_->setFrameShape(QFrame::NoFrame);
        area_->setWidgetResizable(true);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area_->viewport()->setAutoFillBackground(false);
        // Placed by hand: a layout of its own would stand in for heightForWidth below.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QScrollArea* area() const { return area_; }

    // As tall as the text, up to 160 px; longer text scrolls.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget* text = area_->widget();
        const int inner = text ? text->heightForWidth(std::max(40, width - 20)) : 0;
        return std::min(kErrorDetailsMaxHeight, std::max(0, inner) + 20);
    }
    QSize sizeHint() const override { return {200, heightForWidth(kErrorDialogMaxWidth - 28)}; }

protected:
    void resizeEvent(QResizeEvent*) override { area_->setGeometry(rect().adjusted(10, 10, -10, -10)); }
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ZqText::color(c.border), 1));
        p.setBrush(ZqText::color(c.panelHi));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    QScrollArea* area_;
};

QLabel* liveErrorLabel(const ZqTextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setFont(style.font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, style.color);
    l->setPalette(pal);
    return l;
}

} // namespace

void LiveErrorDialog::setClipboardWriterForTesting(ClipboardWriter writer)
{
    errorClipboardWriter() = std::move(writer);
}

LiveErrorDialog::LiveErrorDialog(const QString& title, const QString& message, const std::optional<QString>& details,
                                 QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , message_(message)
    , details_(details ? details->trimmed() : QString())
{
    const ZqColors& c = ZqColors::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 12);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new LiveErrorBadge(this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* titleLabel = liveErrorLabel(ZqText::title(c).sized(15), this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title_);
    titleLabel->setObjectName(QStringLiteral("liveErrorTitle"));
    texts->addWidget(titleLabel);
    QLabel* messageLabel = liveErrorLabel(ZqText::body(c).colored(ZqText::color(c.textMuted)), this);
    messageLabel->setTextFormat(Qt::RichText);
    messageLabel->setText(LiveDialog::plainHtml(message_, 140));
    messageLabel->setObjectName(QStringLiteral("liveErrorMessage"));
    texts->addWidget(messageLabel);
    head->addLayout(texts, 1);
    column->addLayout(head);

    if (hasDetails()) {
        column->addSpacing(10);
        detailsRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(detailsRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new LiveErrorDetailsToggle(this, detailsRow_), 1);
        tag_ = new ZqTag(QStringLiteral("COPY"), ZqTone::neutral, detailsRow_);
        row->addWidget(tag_, 0, Qt::AlignVCenter);
        auto* copy = new LiveErrorGlyph(ZqIcon::Glyph::copy, 18, false, detailsRow_);
        copy->setToolTip(QStringLiteral("Copy"));
        copy->setCursor(Qt::PointingHandCursor);
        connect(copy, &QAbstractButton::clicked, this, &LiveErrorDialog::copyDetails);
        copyButton_ = copy;
        row->addWidget(copy, 0, Qt::AlignVCenter);
        column->addWidget(detailsRow_);

        auto* box = new LiveErrorDetailsBox(this);
        QLabel* text = liveErrorLabel({ZqText::font(12, 400), ZqText::color(c.textMuted)}, box);
        QFont mono = text->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        text->setFont(mono);
        text->setTextFormat(Qt::RichText);
        text->setText(LiveDialog::plainHtml(details_, 140));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        box->area()->setWidget(text);
        // setWidget turns the window colour fill on; the box's own fill shows through.
        text->setAutoFillBackground(false);
        detailsBox_ = box;
        column->addWidget(box);
        column->addSpacing(8);
    }

    column->addSpacing(10);
    auto* ok = new ZqButton(QStringLiteral("OK"), this);
    ok->setPrimary(true);
    ok->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(ok, &QAbstractButton::clicked, this, [this] {
        if (overlay_)
            overlay_->finish(std::nullopt);
    });
    ok_ = ok;
    column->addWidget(ok);
    refresh();
}

QString LiveErrorDialog::copyText() const
{
    return title_ + QLatin1Char('\n') + message_ + QStringLiteral("\n\n") + details_;
}

void LiveErrorDialog::toggleDetails()
{
    expanded_ = !expanded_;
    refresh();
}

void LiveErrorDialog::copyDetails()
{
    if (!hasDetails())
        return;
    const QString text = copyText();
    // The clipboard reports no failure: only text that reads back as written counts.
    if (errorWriteClipboard(text) != text)
        return;
    if (overlay_ && overlay_->isFinished())
        return;
    copied_ = true;
    refresh();
}

void LiveErrorDialog::refresh()
{
    if (detailsBox_) {
        detailsBox_->setVisible(expanded_);
    }
    if (tag_) {
        tag_->setText(copied_ ? QStringLiteral("COPIED") : QStringLiteral("COPY"));
        tag_->setTone(copied_ ? ZqTone::green : ZqTone::neutral);
        auto* copy = static_cast<LiveErrorGlyph*>(copyButton_);
        copy->setGlyph(copied_ ? ZqIcon::Glyph::check : ZqIcon::Glyph::copy);
        copy->setToolTip(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    }
    for (QWidget* w : findChildren<LiveErrorDetailsToggle*>())
        w->update();
    updateGeometry();
    if (overlay_)
        overlay_->place();
}

int LiveErrorDialog::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QSize LiveErrorDialog::sizeHint() const
{
    return {kErrorDialogMaxWidth, heightForWidth(kErrorDialogMaxWidth)};
}

void LiveErrorDialog::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZqText::color(c.red, 0.55), 1));
    p.setBrush(ZqText::color(c.panel));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kErrorDialogRadius, kErrorDialogRadius);
}

QCoro::Task<void> LiveErrorDialog::show(QWidget* at, const QString& title, const QString& message,
                                        const std::optional<QString>& details)
{
    auto* dialog = new LiveErrorDialog(title, message, details);
    // Progress of the entry: the card fades in while sliding down from 15 % of its
    // height above its place.
    auto progress = std::make_shared<qreal>(0.0);
    auto placement = [progress](const QSize& area, QWidget* card) {
        const int w = std::min(kErrorDialogMaxWidth, std::max(0, area.width() - 2 * 12));
        const int h = std::min(card->heightForWidth(w), std::max(0, area.height() - 2 * 10));
        const int lift = int((1.0 - *progress) * 0.15 * h);
        return QRect((area.width() - w) / 2, 10 - lift, w, h);
    };
    auto* overlay = new ZqOverlay(at, dialog, placement, QColor::fromRgba(0x8A000000));
    overlay->setAccessibleName(QStringLiteral("error"));
    // The soft shadow: black at 38 %, 8 px down, spread like a 20 px blur.
    overlay->setUnderPainter([dialog, progress](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r = QRectF(dialog->geometry()).translated(0, 8);
        for (int i = 10; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, int(0.38 * 255 * *progress / 10)));
            p.drawRoundedRect(r.adjusted(-i, -i, i, i), kErrorDialogRadius + i, kErrorDialogRadius + i);
        }
    });
    dialog->overlay_ = overlay;
    auto* fade = new QGraphicsOpacityEffect(dialog);
    fade->setOpacity(0.0);
    dialog->setGraphicsEffect(fade);
    auto* entry = new QVariantAnimation(overlay);
    entry->setDuration(kErrorEntryMs);
    entry->setEasingCurve(QEasingCurve::OutCubic);
    entry->setStartValue(0.0);
    entry->setEndValue(1.0);
    QObject::connect(entry, &QVariantAnimation::valueChanged, overlay, [overlay, fade, progress](const QVariant& v) {
        *progress = v.toReal();
        fade->setOpacity(*progress);
        overlay->place();
        overlay->update();
    });
    QObject::connect(entry, &QVariantAnimation::finished, overlay, [dialog] { dialog->setGraphicsEffect(nullptr); });
    auto task = ZqOverlay::run(overlay);
    entry->start();
    co_await task;
}
