/*
 * Builds a tab row over a stack of three pages and guards leaving while the election board has
 * unsaved changes. A tab's position is also its page's index in the stack, and showPage keeps both
 * in step. The election panel reports its unsaved state through a callback into a flag, which
 * mayLeave reads to decide whether to ask.
 */
#include "app/screens/live_studio/data/live_data_desk_screen.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/data/live_bulletin_panel.h"
#include "app/screens/live_studio/data/live_election_panel.h"
#include "app/widgets/live_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

LiveDataDeskScreen::LiveDataDeskScreen(Studio studio, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("liveDataDesk"));
    const LivePalette& pal = LivePalette::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 8, 12, 8);
    // This order must match the addWidget calls below: 0 characters, 1 bulletins, 2 election.
    const QStringList names = {tr("Characters"), tr("Bulletins"), tr("Election")};
    for (int i = 0; i < names.size(); ++i) {
        auto* t = new QPushButton(names[i], this);
        t->setCheckable(true);
        t->setCursor(Qt::PointingHandCursor);
        t->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:6px 14px;color:%1;font-weight:700;border-bottom:2px solid transparent}"
                                        "QPushButton:checked{color:%2;border-bottom:2px solid %2}")
                             .arg(QColor::fromRgba(pal.textSoft).name(), QColor::fromRgba(pal.accent).name()));
        connect(t, &QPushButton::clicked, this, [this, i] { showPage(i); });
        tabs_ << t;
        tabRow->addWidget(t);
    }
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    pages_ = new QStackedWidget(this);
    // The blank widget holds index 0 when there is no characters page; without it bulletins would
    // move to 0 and every tab would open the wrong page.
    pages_->addWidget(studio.characters ? studio.characters : new QWidget);
    bulletins_ = new BulletinPanel(studio.bulletins, studio.saveScenes, studio.pickVariableValue);
    pages_->addWidget(bulletins_);
    election_ = new ElectionPanel(studio.board, studio.onElectionSaved, studio.pickVariableValue,
                                  [this](bool unsaved) { unsaved_ = unsaved; });
    pages_->addWidget(election_);
    column->addWidget(pages_, 1);
    // Comes last because it needs both the tabs and the pages; it also marks the first tab as
    // checked.
    showPage(0);
}

LiveDataDeskScreen::~LiveDataDeskScreen()
{
    *alive_ = false;
}

void LiveDataDeskScreen::showPage(int index)
{
    pages_->setCurrentIndex(index);
    // A click toggles a checkable button, so clicking the current tab would uncheck it. Setting
    // every tab here restores it: showPage(1) checks tab 1 and unchecks 0 and 2.
    for (int i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setChecked(i == index);
}

int LiveDataDeskScreen::page() const
{
    return pages_->currentIndex();
}

QPushButton* LiveDataDeskScreen::tab(int index) const
{
    // Gives null for an index outside the list.
    return tabs_.value(index);
}

QCoro::Task<bool> LiveDataDeskScreen::mayLeave()
{
    if (!unsaved_)
        co_return true;
    // The coroutine holds its own share of the flag, which the destructor sets to false, so it can
    // still be read if the desk is destroyed while the dialog is open.
    auto alive = alive_;
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = tr("Stay");
    auto asking = LiveDialog::confirm(this, tr("Leave without saving?"),
                                      tr("The election board has changes that have not been saved yet."), tr("Leave"), options);
    const bool leave = co_await asking;
    // A destroyed desk yields false whatever was chosen. Choosing to leave does not reset the
    // unsaved flag.
    co_return *alive && leave;
}
