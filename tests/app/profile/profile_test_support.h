#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <optional>

#include "app/screens/locale_setup_dialog.h"
#include "app/startup/app_fixture.h"
#include "app/widgets/bottom_sheet.h"

namespace profiletest {

using namespace startuptest;

inline constexpr char kLocale[] = "/v19/index.php/auth/locale_update";

// A running app with a signed-in user whose map is `user`, and the profile dialog open.
class ProfileFixture : public AppFixture {
protected:
    void open(const Json& user, bool full = true, QSize size = QSize(1280, 800))
    {
        startApp(size);
        waitForFirstScreen();
        openOnTheRunningApp(user, full);
    }

    // The same on the app already running (its first screen current again): a case that
    // opens the dialog for several user maps starts the app once.
    void openOnTheRunningApp(const Json& user, bool full = true)
    {
        result.reset();
        signInAndRestart(user);
        backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", user}}));
        ASSERT_TRUE(run(auth().init()));
        AppErrorHooks::runGuarded([](QWidget* context, bool full, std::optional<bool>* out) -> QCoro::Task<void> {
            *out = co_await LocaleSetupDialog::show(context, full);
        }(current(), full, &result));
        page = qobject_cast<LocaleSetupPage*>(current());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitForTheFade());
    }

    // The sheet open over the window, if any.
    template <typename Sheet>
    Sheet* openSheet() const
    {
        for (Sheet* s : app->window()->findChildren<Sheet*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }

    static void clickRow(QListWidget* list, int row)
    {
        QListWidgetItem* item = list->item(row);
        emit list->itemClicked(item);
    }

    // Sends the answers and waits for the request; its body as sent.
    Json sendAndCapture(const Json& reply = Json{{"status", false}, {"message", "kept open"}})
    {
        backend.on("POST", kLocale, FakeResponse::json(reply));
        const size_t before = backend.requestsTo(kLocale).size();
        page->save();
        EXPECT_TRUE(waitUntil([&] { return backend.requestsTo(kLocale).size() > before && (!page || !page->isSaving()); }));
        return backend.requestsTo(kLocale).back().json();
    }

    QPointer<LocaleSetupPage> page;
    std::optional<bool> result;
};

} // namespace profiletest
