#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/widgets/glass_container.h"
#include "app/widgets/navigator.h"
#include "app/services/media_capabilities_service.h"
#include "app/widgets/notice.h"
#include "app/startup/app_fixture.h"
#include "support/test_paths.h"

namespace devicetest {

using Json = nlohmann::ordered_json;
using startuptest::waitUntil;

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Texts of every visible label below `w`.
inline QStringList labelTexts(QWidget* w)
{
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty() && !l->isHidden())
            out << l->text();
    return out;
}

inline bool anyLabelContains(QWidget* w, const QString& text)
{
    for (const QString& t : labelTexts(w))
        if (t.contains(text))
            return true;
    return false;
}

// A detector answering a fixed hardware reply, counting its calls.
inline int installFakeDetector(Json reply, int* calls = nullptr)
{
    MediaCapabilitiesService::clearCache();
    MediaCapabilitiesService::setDetector([reply, calls]() -> QCoro::Task<std::optional<Json>> {
        if (calls)
            ++*calls;
        std::optional<Json> copy = reply;
        co_return copy;
    });
    return 0;
}

inline void saveShot(QWidget* w, const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(w->grab().toImage().save(dir + QStringLiteral("/devices_") + name + QStringLiteral(".png")));
}

// The room of each kind of card the page shows, as laid out: "padding P, above A, below B,
// radius R" (the panel's shadow, below its margin, left out), each kind once, sorted.
inline QStringList cardRooms(QWidget* page)
{
    constexpr int kPanelShadow = 6;
    QStringList rooms;
    for (GlassContainer* card : page->findChildren<GlassContainer*>()) {
        if (card->isHidden() || !card->child())
            continue;
        const QRect inner = card->child()->geometry();
        const int padding = inner.left();
        const QString room = QStringLiteral("padding %1, above %2, below %3, radius %4")
                                 .arg(padding)
                                 .arg(inner.top() - padding)
                                 .arg(card->height() - inner.bottom() - 1 - padding - kPanelShadow)
                                 .arg(card->radius());
        if (!rooms.contains(room))
            rooms << room;
    }
    rooms.sort();
    return rooms;
}

// A page hosted in a navigator of its own window, 1000×760.
struct Hosted {
    std::unique_ptr<Navigator> nav = std::make_unique<Navigator>();
    template <typename Page>
    Page* push(Page* page)
    {
        nav->resize(1000, 760);
        nav->push(page);
        nav->show();
        return page;
    }
};

} // namespace devicetest
