/*
 * Keeps a list of editions and one filter key and draws them as a row of chips. loadResellers
 * replaces the entries with what chipEntries makes of the reply, and select changes the filter;
 * both then call render, which rebuilds the row from entries_ and filter_. The constructor draws
 * the built-in entry, so the filter works before a reply arrives.
 */
#include "app/widgets/edition_chips.h"

#include "app/services/admin_reply.h"
#include "app/widgets/edition_scope.h"
#include "app/widgets/material_icon.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include "app/widgets/themed_style.h"

namespace {

const QString kChipsMaster = QStringLiteral("MASTER");

EditionChips::Entry builtInEdition()
{
    return {kChipsMaster, QStringLiteral("MASTER (default)")};
}

} // namespace

EditionChips::EditionChips(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("editionChips"));
    entries_.push_back(builtInEdition());
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(MaterialIcon::themedLabel(QStringLiteral("filter_list"), 18, QStringLiteral("#616161"), this));
    auto* caption = new QLabel(QStringLiteral("Reseller:"), this);
    ThemedStyle::set(caption, QStringLiteral("color:#616161;font-size:12px;"));
    outer->addWidget(caption);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(40);
    auto* strip = new QWidget(scroll);
    row_ = new QHBoxLayout(strip);
    row_->setContentsMargins(0, 2, 0, 2);
    row_->setSpacing(6);
    scroll->setWidget(strip);
    outer->addWidget(scroll, 1);
    render();
}

std::vector<EditionChips::Entry> EditionChips::chipEntries(const nlohmann::ordered_json& resellers)
{
    std::vector<Entry> out{builtInEdition()};
    if (!resellers.is_array())
        return out;
    for (const auto& item : resellers) {
        if (!item.is_object())
            continue;
        const QString raw = AdminReply::text(item, "reseller_key");
        // The built-in entry already stands first, so "master" or "Master" from the backend would
        // only repeat it.
        if (raw.toUpper() == kChipsMaster)
            continue;
        Entry entry{raw.isEmpty() ? kChipsMaster : raw, AdminReply::text(item, "name")};
        if (entry.name.isEmpty())
            entry.name = entry.key;
        out.push_back(entry);
    }
    return out;
}

QCoro::Task<void> EditionChips::loadResellers()
{
    // The widget may be destroyed during the request, so self is tested before a member is
    // touched. A refusal comes as an empty optional and changes nothing, whereas an empty list
    // cuts the row back to All and MASTER.
    QPointer<EditionChips> self = this;
    try {
        auto asking = EditionScope::fetchResellers();
        const std::optional<nlohmann::ordered_json> list = co_await asking;
        if (!self || !list)
            co_return;
        entries_ = chipEntries(*list);
        render();
    } catch (...) {
        // The filter keeps working with what it holds.
    }
}

void EditionChips::select(const QString& key)
{
    if (key == filter_)
        return;
    // The order matters: render reads filter_ to mark the chip, and listeners of filterChanged
    // then find the new key and row in place.
    filter_ = key;
    render();
    emit filterChanged(key);
}

QPushButton* EditionChips::chip(const QString& key) const
{
    for (QPushButton* button : chips_)
        if (button->property("editionKey").toString() == key)
            return button;
    return nullptr;
}

QStringList EditionChips::chipLabels() const
{
    QStringList labels;
    for (QPushButton* button : chips_)
        labels << button->text();
    return labels;
}

void EditionChips::render()
{
    // A click reaches render through select while the chip is still emitting clicked, so the old
    // buttons must outlive this call. Clearing chips_ at once keeps chip() and chipLabels() from
    // finding them.
    for (QPushButton* button : chips_)
        button->deleteLater();
    chips_.clear();
    // Frees only the layout items, the trailing stretch among them; the buttons are children of
    // the strip.
    while (QLayoutItem* item = row_->takeAt(0))
        delete item;
    auto addChip = [this](const QString& label, const QString& key) {
        auto* button = new QPushButton(label, row_->parentWidget());
        button->setProperty("editionKey", key);
        button->setCheckable(true);
        button->setChecked(key == filter_);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("variant", "chip");
        button->setProperty("fill", "primary");
        button->setProperty("boldWhenOn", true);
        connect(button, &QPushButton::clicked, this, [this, key] { select(key); });
        row_->addWidget(button);
        chips_.push_back(button);
    };
    addChip(QStringLiteral("All"), QString());
    // The chip shows the key, so the built-in one reads "MASTER"; the names serve readers of
    // entries().
    for (const Entry& entry : entries_)
        addChip(entry.key, entry.key);
    row_->addStretch(1);
}
