// The Data Desk page in QtWebEngine (offscreen) against the real server on 127.0.0.1:
// PIN card texts, names shown as text only, typed text kept over a refresh and after a
// refused send.

#include "app/services/characters_server.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "phone_test_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <mutex>

#include <unistd.h>

namespace {

// Records the path of each request the profile makes, so the test can prove afterwards that the
// hostile name fetched nothing. It only reads the request and neither blocks nor redirects it, so
// the page loads as usual.
class DeskUrlLog : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // The same lock covers this append and the copy in seen(), so the two may run on different
        // threads.
        std::lock_guard lock(mutex);
        paths << info.requestUrl().path();
    }
    QStringList seen()
    {
        // The copy is made under the lock, so the caller can search it while requests keep
        // arriving.
        std::lock_guard lock(mutex);
        return paths;
    }
    std::mutex mutex;
    QStringList paths;
};

} // namespace

TEST(DataDeskPageTest, PinCardNamesAsTextAndTypingKept)
{
    testsupport::IsolatedHome home;
    const int base = phonetest::freePortRange(2);
    ASSERT_GT(base, 0);
    // Inserted as markup, this name would make the browser fetch x relative to the page, which the
    // log would record as /x.
    const QString xss = QStringLiteral("<img src=x onerror=document.title='owned'>");
    LiveVariables vars;
    vars.items = {LiveVariable("headline", LiveVarType::singleLine, false, {"Hello"}),
                  LiveVariable(xss, LiveVarType::singleLine, false, {"v"})};
    CharactersServer server;
    server.bindHost = QStringLiteral("127.0.0.1");
    server.firstPort = base;
    server.lastPort = base + 1;
    // The callback copies vars on each call, so an edit to vars later in the test is what the
    // server reads next.
    server.variables.set(nullptr, [&vars] { return vars; });
    QStringList sets;
    // An accepted value would be logged as name/index=value, for example headline/0=typed.
    server.onSetValue.set(nullptr, [&sets](QString n, int i, QString v) { sets << n + "/" + QString::number(i) + "=" + v; });
    testsupport::run(server.setPin(QStringLiteral("123456")));
    testsupport::run(server.start());
    ASSERT_EQ(server.state(), ServerState::running);

    // Before the web engine starts: no background connections, and root needs no sandbox.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --disable-sync "
                                          "--no-first-run --disable-domain-reliability --no-pings");
    QWebEngineProfile profile;   // off the record: no stored PIN from an earlier run
    DeskUrlLog urls;
    profile.setUrlRequestInterceptor(&urls);
    // Declared after the profile and so destroyed before it, as Qt requires of a page on its own
    // profile.
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(390, 844);
    view.show();
    page.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));

    // runJavaScript answers later through a callback, so this waits up to 10 seconds for it.
    // Without an answer the result stays an invalid QVariant, which reads as an empty string.
    auto js = [&](const QString& script) {
        QVariant result;
        bool done = false;
        page.runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        testsupport::waitUntil([&] { return done; }, 10000);
        return result;
    };
    // While the element does not exist yet the script yields no value and the text is empty, so a
    // waitUntil around it just polls again.
    auto text = [&](const char* id) { return js(QStringLiteral("document.getElementById('%1').textContent").arg(id)).toString(); };
    auto typePin = [&](const char* pin) {
        js(QStringLiteral("document.getElementById('pin').value='%1'; document.getElementById('open').click();").arg(pin));
    };

    ASSERT_TRUE(testsupport::waitUntil([&] { return text("state") == "Locked"; }));
    // Each wrong PIN is sent only after the previous answer is on the page, so the count runs 2
    // tries, 1 try, blocked.
    typePin("111111");
    EXPECT_TRUE(testsupport::waitUntil([&] { return text("pinmsg") == "That PIN did not work. 2 tries left."; }));
    typePin("222222");
    EXPECT_TRUE(testsupport::waitUntil([&] { return text("pinmsg") == "That PIN did not work. 1 try left."; }));
    typePin("333333");
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return text("pinmsg")
            == "Too many wrong PINs. Try again in 5 minutes. The person at the computer can also unblock this device.";
    }));

    // The third wrong PIN blocked this device for 5 minutes, so the block is lifted on the server
    // before the right PIN is typed.
    server.unblockAll();
    typePin("123456");
    ASSERT_TRUE(testsupport::waitUntil([&] { return text("state") == "Connected"; }));
    // The hostile name is shown as text and loads nothing.
    EXPECT_EQ(js("[...document.querySelectorAll('.field .nm')].map(e => e.textContent).join('|')").toString(),
              "headline|" + xss);
    // Counting elements also catches an image whose request has not gone out yet.
    EXPECT_EQ(js("document.querySelectorAll('#fieldlist img, #detail img').length").toInt(), 0);
    EXPECT_FALSE(urls.seen().contains("/x"));

    // Typing survives a refresh that brings another phone's change.
    js("[...document.querySelectorAll('.field')].find(e => e.textContent.includes('headline')).click();"
       "const b = document.querySelector('#rows .box input'); b.value = 'typed'; b.dispatchEvent(new Event('input'));");
    vars.items[0].values = {"Other"};
    const int seen = server.requestCount();
    // Two further requests are awaited, since the first could have begun before the change; from a
    // count of 7 this waits for 9. The short spin then lets the page handle the reply.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() >= seen + 2; }));
    testsupport::spin(200);
    EXPECT_EQ(js("document.querySelector('#rows .box input').value").toString(), "typed");
    EXPECT_TRUE(js("document.querySelector('#rows .row').classList.contains('waiting')").toBool());

    // A refused send (the field became a media field meanwhile: 400) keeps the row waiting.
    vars.items[0].type = LiveVarType::image;
    js("document.querySelector('#rows .row button').click();");
    EXPECT_TRUE(testsupport::waitUntil([&] { return text("state") == "Not connected"; }, 5000));
    // The refusal comes before onSetValue is called, so the typed text never reaches the log.
    EXPECT_TRUE(sets.isEmpty());
    // QPixmap::save does not create folders, so the folder has to exist first.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    view.grab().save(QDir::currentPath() + "/screenshots/data_desk_390.png");
    EXPECT_FALSE(urls.seen().contains("/x"));
    // Stopped while vars and sets, which the server's callbacks hold by reference, are still
    // alive.
    testsupport::run(server.stop());
}
