/*
 * Sends a graphics probe over a channel call, turns the JSON reply into a result struct and can
 * show that result in a modal dialog. probe() awaits the call, hands the reply to fromReply() and
 * logs what comes out; a failed call, an exception and a reply that is not an object all end as an
 * empty optional. detailsText() makes the text that the dialog both displays and copies. probe()
 * opens no dialog itself: showDriverUpdateDialog() is a separate step that takes a result.
 */
#include "app/widgets/graphics_check_service.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/services/channel_call.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"

namespace {

// The text form of a reply value; empty for a missing key or null.
QString textOf(const nlohmann::ordered_json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Values that are not strings keep their JSON spelling: the number 31 gives "31", true gives
    // "true".
    return QString::fromStdString(it->dump());
}

void logResult(const GraphicsCheckResult& r)
{
    QStringList adapters;
    for (const auto& a : r.adapters)
        adapters << a.name + QLatin1Char(' ') + a.driver;
    qInfo().noquote() << QStringLiteral("[GraphicsCheck] ok=%1 reason=%2 renderer=\"%3\" version=\"%4\" adapters=%5")
                             .arg(r.ok ? QStringLiteral("true") : QStringLiteral("false"), r.reason, r.glRenderer,
                                  r.glVersion, adapters.join(QStringLiteral(", ")));
}

} // namespace

std::optional<GraphicsCheckResult> GraphicsCheckService::fromReply(const nlohmann::ordered_json& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    GraphicsCheckResult r;
    auto adapters = reply.find("adapters");
    if (adapters != reply.end() && adapters->is_array()) {
        // Entries that are not objects are dropped, while an object without a name stays with an
        // empty string, so a list with entries can still yield no details.
        for (const auto& a : *adapters)
            if (a.is_object())
                r.adapters.push_back({textOf(a, "name"), textOf(a, "driver")});
    }
    auto ok = reply.find("ok");
    // A missing key, the string "true" or the number 1 all leave ok false; the type is tested
    // first because get<bool>() throws on another type.
    r.ok = ok != reply.end() && ok->is_boolean() && ok->get<bool>();
    r.reason = textOf(reply, "reason");
    r.glRenderer = textOf(reply, "glRenderer");
    r.glVersion = textOf(reply, "glVersion");
    return r;
}

QCoro::Task<std::optional<GraphicsCheckResult>> GraphicsCheckService::probe()
{
    try {
        auto call = ChannelCall::invoke(QString::fromLatin1(kChannel), QStringLiteral("probeGraphics"));
        ChannelCall::Reply reply = co_await call;
        if (!reply.value) {
            qWarning().noquote() << "[GraphicsCheck] probe failed: " + reply.error;
            co_return std::nullopt;
        }
        auto result = fromReply(*reply.value);
        if (result)
            logResult(*result);
        co_return result;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[GraphicsCheck] probe failed: " << e.what();
        co_return std::nullopt;
    }
}

// Builds two lines for each named adapter: one called A with an empty driver gives "Graphics card:
// A" and "Driver version: Unknown". A list of nameless adapters ends in the "Not found" line, as
// an empty list does.
QString GraphicsCheckService::detailsText(const GraphicsCheckResult& result)
{
    QString text;
    for (const auto& a : result.adapters) {
        if (a.name.isEmpty())
            continue;
        text += QStringLiteral("Graphics card: ") + a.name + QLatin1Char('\n');
        text += QStringLiteral("Driver version: ") + (a.driver.isEmpty() ? QStringLiteral("Unknown") : a.driver)
            + QLatin1Char('\n');
    }
    if (text.isEmpty())
        text = QStringLiteral("Graphics card: Not found");
    // Each adapter's block ends in a line break, so the last one has to go; line breaks ending the
    // last driver text go with it.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

DriverUpdateDialog::DriverUpdateDialog(const GraphicsCheckResult& result, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("driverUpdateDialog"));
    setWindowTitle(QStringLiteral("Update your graphics driver"));
    setModal(true);
    // A wrapped paragraph is only as high as its width allows, and a window sizes itself
    // before its labels know their width: the paragraphs get their width up front and the
    // window takes the height they then need, so nothing is cut at the top or the bottom.
    constexpr int kTextWidth = 392;
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(12);

    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::warningTriangle(48, DialogStyle::warning()));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Update your graphics driver"));
    title->setAlignment(Qt::AlignHCenter);
    DialogStyle::makeTitle(title);
    layout->addWidget(title);
    auto* message = new QLabel(
        QStringLiteral("The editor cannot open because your graphics driver is not working with this app.\n\n"
                       "Please download and install the latest driver for your graphics card from its maker's "
                       "website (NVIDIA, AMD or Intel). Then restart your PC and open the editor again."));
    message->setWordWrap(true);
    message->setFixedWidth(kTextWidth);
    layout->addWidget(message);

    const QString details = GraphicsCheckService::detailsText(result);
    auto* box = new QLabel(details);
    box->setObjectName(QStringLiteral("driverDetails"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setWordWrap(true);
    box->setContentsMargins(12, 10, 12, 10);
    box->setFixedWidth(kTextWidth);
    // The colour is written as #AARRGGBB to keep its alpha, and the selector names this one label
    // so that the rule reaches no other widget.
    box->setStyleSheet(QStringLiteral("QLabel#driverDetails { background: %1; border-radius: 8px; }")
                           .arg(DialogStyle::shade(this).name(QColor::HexArgb)));
    layout->addWidget(box);

    auto* actions = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy details"));
    copy->setObjectName(QStringLiteral("copyDetails"));
    DialogStyle::makeText(copy);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    DialogStyle::makeFilled(ok);
    actions->addStretch(1);
    actions->addWidget(copy);
    actions->addWidget(ok);
    layout->addLayout(actions);
    // The lambda keeps its own copy of the text, because it runs after the constructor's local is
    // gone. Copying leaves the dialog open.
    connect(copy, &QPushButton::clicked, this, [this, details] {
        QGuiApplication::clipboard()->setText(details);
        Notice::show(this, QStringLiteral("Details copied"), 4000);
    });
    // accept() closes the dialog and emits finished, the signal showDriverUpdateDialog() waits
    // for.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> GraphicsCheckService::showDriverUpdateDialog(QWidget* context, GraphicsCheckResult result)
{
    // The context is read only here, before the wait, and may be null, which gives a dialog
    // without a parent. A parent window destroys the dialog along with itself, and the QPointer
    // then turns null.
    QPointer<DriverUpdateDialog> dialog = new DriverUpdateDialog(result, context ? context->window() : nullptr);
    // Unlike exec(), open() returns at once, so the waiting is done by the coroutine and not by a
    // nested event loop.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The signal comes from the dialog's own code, so the deletion is left to the event loop.
    if (dialog)
        dialog->deleteLater();
}
