#include "app/screens/live_studio/desk/desk_side_panel.h"

#include "app/screens/live_studio/base/desk_hooks.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio_state.h"

DeskSidePanel::DeskSidePanel(LiveStudioDesk& desk, QWidget* parent)
    : QWidget(parent)
    , desk_(desk)
{
    setObjectName(QStringLiteral("deskSidePanel"));
    setAttribute(Qt::WA_StyledBackground);
    const ZqColors& c = desk_.colors();
    setStyleSheet(QStringLiteral("#deskSidePanel { background: %1; border-left: 1px solid %2; }")
                      .arg(DeskKit::css(c.panel), DeskKit::css(c.border)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new DeskTabStrip({QStringLiteral("props"), QStringLiteral("gfx"), QStringLiteral("audio"),
                              QStringLiteral("guests"), QStringLiteral("media")},
                             {tr("Properties"), tr("Presets"), tr("Audio"), tr("Guests"), tr("Media")},
                             desk_.state().desk.sideTab, kTabRowHeight, c.accent, c.textMuted, this);
    tabs_->setObjectName(QStringLiteral("deskSideTabs"));
    tabs_->setOnTap([this](const QString& id) { desk_.setSideTab(id); });
    layout->addWidget(tabs_);
    bodyHost_ = new QVBoxLayout;
    bodyHost_->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bodyHost_, 1);
    refresh();
}

void DeskSidePanel::refresh()
{
    const LiveStudioState& s = desk_.state();
    const QString tab = s.desk.sideTab;
    tabs_->setCurrent(tab);
    QString key = tab;
    if (tab == QLatin1String("props"))
        key += QLatin1Char('|') + desk_.propsCardSlot() + (desk_.pcShowLayoutProps() ? QStringLiteral("|layout") : QString())
               + QLatin1Char('|') + desk_.inspectorTitle();
    if (key == bodyKey_ && body_)
        return;
    bodyKey_ = key;
    if (body_) {
        desk_.park(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
        body_ = nullptr;
    }
    if (tab == QLatin1String("props"))
        body_ = buildProps(this);
    else
        body_ = buildSlotTab(tab);
    bodyHost_->addWidget(body_);
    body_->show();
}

QWidget* DeskSidePanel::buildSlotTab(const QString& tab)
{
    // A slot is kept by the desk; the body wrapper owns only itself. A body taller than the
    // panel scrolls instead of having its rows squeezed over each other. The wrapper is made
    // in the viewport and a new panel in the wrapper: a built panel moved to another parent
    // is styled again whole.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("deskSideScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* wrap = new QWidget(scroll->viewport());
    auto* l = new QVBoxLayout(wrap);
    l->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = nullptr;
    if (tab == QLatin1String("gfx"))
        panel = desk_.slot(QStringLiteral("presetsTab"), tr("Presets"), wrap);
    else if (tab == QLatin1String("audio"))
        panel = desk_.slot(QStringLiteral("mAudio"), tr("Audio"), wrap);
    else if (tab == QLatin1String("guests"))
        panel = desk_.slot(QStringLiteral("zqGuestsPanel"), tr("Guests"), wrap);
    else
        panel = desk_.slot(QStringLiteral("pcMediaPanel"), tr("Media"), wrap);
    l->addWidget(panel);
    scroll->setWidget(wrap);
    return scroll;
}

QWidget* DeskSidePanel::buildProps(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("deskPropsCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QList<QWidget*> actions;
    if (!desk_.pcShowLayoutProps() && desk_.hooks().panelActions) {
        if (QWidget* own = desk_.hooks().panelActions(desk_.propsCardSlot(), card))
            actions << own;
    }
    if (desk_.propsCardSlot() != InspectorRouter::slotFor(StudioInspector::scene)) {
        QWidget* back = DeskKit::chip(tr("Back"), false, [this] { desk_.inspectorBack(); }, card);
        back->setObjectName(QStringLiteral("deskInspectorBack"));
        actions << back;
    }
    layout->addWidget(DeskKit::panelHead(desk_.inspectorTitle(), actions, card));
    if (desk_.pcShowLayoutProps()) {
        // The strip sizes itself: no height while there is nothing to arrange.
        layout->addWidget(desk_.slot(QStringLiteral("pcArrangeStrip"), tr("Arrange")));
        layout->addWidget(desk_.slot(QStringLiteral("pcLayoutProps"), tr("Layout")), 1);
    } else {
        // A card taller than the panel scrolls instead of being squeezed until its lines cut.
        auto* scroll = new QScrollArea(card);
        scroll->setObjectName(QStringLiteral("deskPropsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Made where it shows the first time: a built panel moved to another parent is styled again whole.
        scroll->setWidget(desk_.slot(desk_.propsCardSlot(), desk_.inspectorTitle(), scroll->viewport()));
        layout->addWidget(scroll, 1);
    }
    return card;
}
