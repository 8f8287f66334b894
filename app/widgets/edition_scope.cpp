/*
 * Holds the key of one edition and keeps a drop-down in step with it. setCurrent, choose and a
 * successful loadResellers change current_ or editions_ and then call fill, which rebuilds the
 * items from both. Of these only choose emits changed. fetchResellers is static, so the list can
 * be asked for without a scope.
 */
#include "app/widgets/edition_scope.h"

#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/utils/app_logger.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include "app/widgets/themed_style.h"

namespace {
const QString kMasterKey = QStringLiteral("MASTER");
}

EditionScope::EditionScope(const QString& caption, const QString& logTag, QWidget* parent)
    : QWidget(parent)
    , logTag_(logTag)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel(caption, this);
    ThemedStyle::set(label, QStringLiteral("font-size:11px;color:#616161;"));
    chooser_ = new QComboBox(this);
    chooser_->setObjectName(QStringLiteral("editionChooser"));
    chooser_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chooser_->setMinimumContentsLength(20);
    column->addWidget(label);
    column->addWidget(chooser_);
    // activated comes from a user's pick, not from the setCurrentIndex in fill, so a rebuild does
    // not return here. toString gives choose a string that stays valid while fill clears the
    // items.
    connect(chooser_, &QComboBox::activated, this, [this](int index) { choose(chooser_->itemData(index).toString()); });
    fill();
}

std::vector<EditionScope::Edition> EditionScope::sortedEditions(const nlohmann::ordered_json& resellers)
{
    std::vector<Edition> out;
    if (!resellers.is_array())
        return out;
    for (const auto& entry : resellers) {
        Edition e{AdminReply::text(entry, "reseller_key"), AdminReply::text(entry, "name")};
        if (e.name.isEmpty())
            e.name = e.key;
        out.push_back(e);
    }
    // MASTER first, then by name in code-unit order (no locale).
    std::stable_sort(out.begin(), out.end(), [](const Edition& a, const Edition& b) {
        // Only the exact spelling MASTER moves to the front. Among the rest capitals precede small
        // letters: "Zeta" comes before "acme", as Z is 0x5A and a is 0x61.
        const bool am = a.key == kMasterKey, bm = b.key == kMasterKey;
        if (am != bm)
            return am;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return out;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> EditionScope::fetchResellers()
{
    auto asking = AuthService::instance().getResellers();
    const nlohmann::ordered_json reply = co_await asking;
    // No value means a refusal, on which loadResellers keeps the editions it holds; an empty array
    // is an answer and replaces them.
    if (!AdminReply::ok(reply))
        co_return std::nullopt;
    const auto it = reply.find("resellers");
    co_return it == reply.end() ? nlohmann::ordered_json::array() : *it;
}

QCoro::Task<void> EditionScope::loadResellers()
{
    QPointer<EditionScope> self = this;
    // Kept here: a failure may arrive after the scope's screen has closed.
    const QString logTag = logTag_;
    try {
        auto asking = fetchResellers();
        const std::optional<nlohmann::ordered_json> list = co_await asking;
        if (!self || !list)
            co_return;
        editions_ = sortedEditions(*list);
        fill();
    } catch (...) {
        AppLogger::info(logTag, QStringLiteral("%1 loadResellers error: %2")
                                     .arg(logTag, AdminReply::failureText(std::current_exception())));
    }
}

QString EditionScope::resellerLabel(const QString& key) const
{
    for (const Edition& e : editions_)
        if (e.key == key)
            return QStringLiteral("%1 (%2)").arg(e.name, e.key);
    return key;
}

void EditionScope::setCurrent(const QString& key)
{
    current_ = key;
    fill();
}

void EditionScope::choose(const QString& key)
{
    if (filling_ || key == current_)
        return;
    // Set and shown before the signal, so a listener that calls current() gets the new key.
    current_ = key;
    fill();
    emit changed(key);
}

void EditionScope::fill()
{
    filling_ = true;
    chooser_->clear();
    if (editions_.empty() && current_ == kMasterKey)
        chooser_->addItem(QStringLiteral("Master (MASTER)"), kMasterKey);
    bool held = false;
    for (const Edition& e : editions_) {
        chooser_->addItem(QStringLiteral("%1 (%2)").arg(e.name, e.key), e.key);
        held = held || e.key == current_;
    }
    // An edition in force but not in the list gets its own item on top: setCurrent("acme") before
    // a load shows "acme", and a loaded entry named Acme later shows as "Acme (acme)" instead. The
    // second test leaves out the case the placeholder above has served.
    if (!held && !(editions_.empty() && current_ == kMasterKey))
        chooser_->insertItem(0, resellerLabel(current_), current_);
    // An item for current_ exists by now, so findData does not return -1.
    chooser_->setCurrentIndex(chooser_->findData(current_));
    filling_ = false;
}
