#include "app/screens/live_studio/output/on_air_lines.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_status_poll.h"
#include "app/config/zq_colors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* onAirLabel(const QString& name, int pixels, bool bold, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(DeskKit::css(ZqColors::of().text)));
    return label;
}

} // namespace

OnAirLines::OnAirLines(LiveGoLive* goLive, bool healthOnly, QWidget* parent) : QWidget(parent), goLive_(goLive)
{
    setObjectName(healthOnly ? QStringLiteral("liveHealthLine") : QStringLiteral("liveOnAirLines"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(healthOnly ? 6 : 0, 0, 0, 0);
    column->setSpacing(0);
    if (healthOnly) {
        // The strip brings its own ground: under a full-screen picture the page is black,
        // and the kit's text colour must stay readable on whatever lies behind it (by type:
        // whoever places the strip may rename it).
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("OnAirLines { background: %1; }").arg(DeskKit::css(ZqColors::of().panel)));
    }
    if (!healthOnly) {
        status_ = onAirLabel(QStringLiteral("liveStatusLine"), 12, true, this);
        column->addWidget(status_);
    }
    health_ = onAirLabel(QStringLiteral("liveHealthText"), 10, false, this);
    health_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(health_);
    // Room for "Live · 3600s · 108000 frames" without pushing the bar's chips away.
    if (!healthOnly)
        setMinimumWidth(QFontMetrics(status_->font()).horizontalAdvance(QStringLiteral("Live \u00b7 00000s \u00b7 0000000 frames")));
    if (goLive_)
        connect(goLive_, &LiveGoLive::changed, this, &OnAirLines::follow);
    follow();
}

QString OnAirLines::statusLine() const
{
    return goLive_ ? goLive_->run().statusText : QString();
}

QString OnAirLines::healthLine() const
{
    if (!goLive_)
        return {};
    const LiveRunState& run = goLive_->run();
    return LiveStatusPoll::healthLine(run.fps, run.encoderName, run.repeatedSincePoll, run.lateSincePoll);
}

void OnAirLines::follow()
{
    if (status_)
        status_->setText(statusLine());
    // The frame rate and encoder mean something only while the output runs; off air the
    // lines show only news ("Saving…", "Ended"), not "Ready".
    const bool onAir = goLive_ && goLive_->onAir();
    health_->setVisible(!status_ || onAir);
    if (status_) {
        const QString text = statusLine();
        setVisible(onAir || (!text.isEmpty() && LiveStatusPoll::statusIsNews(text)));
    }
    // A long line is cut with an ellipsis, never wrapped.
    const QString health = healthLine();
    const int room = health_->width();
    health_->setText(room > 0 ? health_->fontMetrics().elidedText(health, Qt::ElideRight, room) : health);
    health_->setToolTip(health);
}

void OnAirLines::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    follow();
}
