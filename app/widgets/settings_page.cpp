/*
 * Builds the common frame for settings screens and the cards, text lines and segmented selector
 * that go in it. A page starts on its loading view; its owner fills the column and then turns
 * loading off to reveal it. To redraw, the owner clears the column and adds new cards in the same
 * turn of the event loop, while the scroll position is remembered and restored by queued calls.
 * The selector reports clicks through a signal, whereas values set by code change it silently.
 */
#include "app/widgets/settings_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/spinner.h"

SettingsPage::SettingsPage(const QString& title, const QString& objectName, int maxWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = AccountChrome::topBar(title, objectName + QStringLiteral("TopBar"), this, [this] { leave(); });
    // Takes the first label found in the bar as the title, so a label placed ahead of it there
    // would be picked up instead.
    title_ = bar->findChild<QLabel*>();
    v->addWidget(bar);

    auto* body = new QWidget(this);
    states_ = new QStackedLayout(body);
    v->addWidget(body, 1);

    auto* loading = new QWidget(body);
    loading->setObjectName(QStringLiteral("loading"));
    auto* lv = new QVBoxLayout(loading);
    auto* spinner = new Spinner(36, 3, loading);
    spinner->setColour(AppTheme::current().colors.primary);
    lv->addStretch(1);
    lv->addWidget(spinner, 0, Qt::AlignCenter);
    lv->addStretch(1);
    // The order of insertion matters: this view gets index 0 and the scroll area below gets index
    // 1, which setLoading() and isLoading() rely on.
    states_->addWidget(loading);

    scroll_ = new QScrollArea(body);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Needs no parent here because the scroll area takes ownership in setWidget().
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("pageHolder"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 8, 16, 24);
    auto* inner = new QWidget(holder);
    inner->setMaximumWidth(maxWidth);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(14);
    column_->setAlignment(Qt::AlignTop);
    row->addStretch(1);
    // The stretch of 100 against 1 on each side gives the column nearly all the width until it
    // reaches maxWidth; the sides then share the rest. With 1000 px available and a maxWidth of
    // 600, each side gets 200.
    row->addWidget(inner, 100);
    row->addStretch(1);
    scroll_->setWidget(holder);
    states_->addWidget(scroll_);
    setLoading(true);
}

void SettingsPage::setLoading(bool loading)
{
    states_->setCurrentIndex(loading ? 0 : 1);
}

bool SettingsPage::isLoading() const
{
    return states_->currentIndex() == 0;
}

void SettingsPage::clearColumn()
{
    // A page redraws its cards in place when a button changes state; the focused button
    // leaving makes the area scroll to the next focus at the top, so the reader's place
    // is put back once the new cards are laid out. A second redraw before that keeps
    // the first place.
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A value of 0 or more means a restore is already queued. If the reader was at 240 and a first
    // redraw has moved the bar to 0, a second redraw still keeps 240 instead of recording 0.
    const bool pending = keptPlace_ >= 0;
    if (!pending)
        keptPlace_ = bar->value();
    clearLayoutLater(column_);
    // With a restore pending, the queued calls will do the work, so no second pair is started. At
    // place 0 there is nothing to restore, and the marker returns to -1 so that the next redraw
    // records afresh.
    if (pending || keptPlace_ == 0) {
        if (!pending)
            keptPlace_ = -1;
        return;
    }
    // Two hops: the new cards are shown by calls queued behind this one.
    QTimer::singleShot(0, this, [this, bar] {
        // Both timers have the page as context, so neither runs once the page is destroyed.
        QTimer::singleShot(0, this, [this, bar] {
            // Delivers waiting layout requests now, so the scroll range matches the new cards.
            // Otherwise setValue() could clamp the place to an outdated, shorter range.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // If the new cards are shorter than the old ones, the bar clamps this to its new
            // maximum.
            bar->setValue(keptPlace_);
            keptPlace_ = -1;
        });
    });
}

void SettingsPage::leave()
{
    // Does nothing when the page stands in no navigator.
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
}

QLabel* SettingsPage::smallText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("secondary"));
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    return label;
}

QWidget* SettingsPage::emptyState(const QPixmap& picture, const QString& title, const QString& hint, const QString& titleName)
{
    auto* empty = new QWidget;
    auto* v = new QVBoxLayout(empty);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(picture);
    auto* text = new QLabel(title, empty);
    text->setObjectName(titleName);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    v->addSpacing(60);
    v->addWidget(icon);
    v->addWidget(text);
    if (!hint.isEmpty()) {
        QLabel* line = smallText(hint, empty);
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(line);
    }
    return empty;
}

// Widgets made without a parent are adopted once their layouts are attached to the inner widget,
// and so are `content` and `trailing`: the card then owns them and deletes them with itself.
// Either may be null, which leaves that part out.
QWidget* SettingsPage::card(const QString& title, const QString& subtitle, QWidget* content, QWidget* trailing, CardRoom room)
{
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel(title);
    t->setObjectName(QStringLiteral("cardTitle"));
    QFont f = t->font();
    f.setPixelSize(16);
    f.setWeight(QFont::Bold);
    t->setFont(f);
    head->addWidget(t, 1);
    if (trailing)
        head->addWidget(trailing);
    v->addLayout(head);
    if (!subtitle.isEmpty())
        v->addWidget(smallText(subtitle));
    if (content) {
        v->addSpacing(6);
        v->addWidget(content);
    }
    return new GlassContainer(inner, room.padding, QMargins(0, room.marginY, 0, room.marginY), 12);
}

SegmentedChoice::SegmentedChoice(const std::vector<Segment>& segments, const QString& objectName, QWidget* parent,
                                 const ThemeColors* colours)
    : QWidget(parent)
    , group_(new QButtonGroup(this))
    , segments_(segments)
{
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The colours are read only while constructing, so the pointer need not outlive this call, and
    // a later theme change does not restyle the segments.
    const ThemeColors& c = colours ? *colours : AppTheme::current().colors;
    for (int i = 0; i < int(segments.size()); ++i) {
        auto* b = new QPushButton(segments[i].label, this);
        if (!segments[i].icon.isNull())
            b->setIcon(segments[i].icon);
        // Each button can be found by name: selector "theme" with value "dark" gives "theme_dark".
        b->setObjectName(objectName + QLatin1Char('_') + segments[i].value);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // Only the outer corners are rounded, so the row looks like one piece. Of three segments,
        // the first gets 8px on the left, the middle none and the last 8px on the right; a lone
        // segment gets both.
        const QString left = i == 0 ? QStringLiteral("8px") : QStringLiteral("0");
        const QString right = i + 1 == int(segments.size()) ? QStringLiteral("8px") : QStringLiteral("0");
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 7px 12px; background: transparent;"
                                        " color: %2; border-top-left-radius: %3; border-bottom-left-radius: %3;"
                                        " border-top-right-radius: %4; border-bottom-right-radius: %4; }"
                                        " QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                             .arg(c.outline.name(), c.onSurface.name(), left, right, c.secondaryContainer.name(),
                                  c.onSecondaryContainer.name()));
        // The button id is the index into segments_, which the click handler, setValue() and
        // value() all depend on.
        group_->addButton(b, i);
        row->addWidget(b, 1);
    }
    group_->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), so setValue() does not emit chosen.
    // Clicking the segment already checked does emit it again.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit chosen(segments_[size_t(id)].value); });
}

void SegmentedChoice::setValue(const QString& value)
{
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted during
    // the loop. Without this, an unknown value would leave the old segment checked.
    group_->setExclusive(false);
    for (int i = 0; i < int(segments_.size()); ++i)
        group_->button(i)->setChecked(segments_[size_t(i)].value == value);
    group_->setExclusive(true);
}

QString SegmentedChoice::value() const
{
    // The id is -1 when no segment is checked, as before the first choice or after an unknown
    // value; the result is then an empty string.
    const int id = group_->checkedId();
    return id < 0 ? QString() : segments_[size_t(id)].value;
}
