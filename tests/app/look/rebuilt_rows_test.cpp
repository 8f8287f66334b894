// A panel that rebuilds its rows in place, as the editor's and the studio's panels do on
// a change: after the rebuild only the new rows are drawn, nested rows included.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/clear_layout_later.h"
#include "support/real_input.h"

namespace {

// Rows of one label each; the second row holds a row of its own, and the "Rebuild"
// button that asks for the rebuild sits in the nested row.
class RebuiltRowsPanel : public QWidget {
public:
    RebuiltRowsPanel()
    {
        rows_ = new QVBoxLayout(this);
        rebuild();
    }

    void rebuild()
    {
        ++round_;
        clearLayoutLater(rows_);
        rows_->addWidget(new QLabel(QStringLiteral("Plain %1").arg(round_), this));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Nested %1").arg(round_), this));
        auto* inner = new QVBoxLayout;
        inner->addWidget(new QLabel(QStringLiteral("Deeper %1").arg(round_), this));
        auto* again = new QPushButton(QStringLiteral("Rebuild"), this);
        QObject::connect(again, &QPushButton::clicked, this, [this] { rebuild(); });
        inner->addWidget(again);
        row->addLayout(inner);
        rows_->addLayout(row);
        rows_->addStretch(1);
    }

    QStringList shownLabels() const
    {
        QStringList texts;
        for (const QLabel* label : findChildren<QLabel*>())
            if (label->isVisibleTo(this))
                texts << label->text();
        texts.sort();
        return texts;
    }

    QList<QPushButton*> shownButtons() const
    {
        QList<QPushButton*> shown;
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->isVisibleTo(this))
                shown << button;
        return shown;
    }

private:
    QVBoxLayout* rows_;
    int round_ = 0;
};

} // namespace

TEST(RebuiltRows, ARebuildByANestedRowsOwnButtonLeavesOnlyTheNewRowsDrawn)
{
    RebuiltRowsPanel panel;
    panel.resize(320, 200);
    panel.show();
    for (int click = 0; click < 2; ++click) {
        const QList<QPushButton*> buttons = panel.shownButtons();
        ASSERT_EQ(buttons.size(), 1) << "before click " << click;
        testsupport::clickOn(buttons.front());
        // The new rows show from the event loop, and the old ones go from it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(panel.shownLabels(), (QStringList{QStringLiteral("Deeper 3"), QStringLiteral("Nested 3"), QStringLiteral("Plain 3")}));
    EXPECT_EQ(panel.shownButtons().size(), 1);
    // The old rows are gone from the panel, not only hidden in it.
    EXPECT_EQ(panel.findChildren<QLabel*>().size(), 3);
    EXPECT_EQ(panel.findChildren<QLayout*>().size(), 3);
}
