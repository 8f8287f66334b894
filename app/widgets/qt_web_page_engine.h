#pragma once
// The web engine side of WebPageView, built into its own module (libapp_web_engine.so):
// the engine and the libraries behind it load when the first page view opens, not with
// every start of the application module.

#include "app/widgets/web_page_engine.h"

#include <QPointer>
#include <QWebEngineProfile>

class QtWebPageEngine final : public WebPageEngine {
public:
    QWebEngineProfile* sharedProfile() override { return profile_; }
    QWebEngineProfile* createProfile(const QString& name, const QString& folder, const char* scheme) override;
    QWidget* createView(QWidget* parent) override;
    void openPage(QWidget* view, QWebEngineProfile* profile, const char* scheme, QObject* owner,
                  const std::function<QObject*()>& makeHostChannel, WebPageHooks hooks) override;

    QWebEngineView* webView(QWidget* view) override;
    QWebEnginePage* page(QWidget* view) override;
    void load(QWidget* view, const QUrl& url) override;
    void runScript(QWidget* view, const QString& script, std::function<void()> done) override;
    QImage grabWithAlpha(QWidget* view) override;
    QWidget* createLayerAbove(QWidget* parent, std::function<void(QPainter&)> paint) override;

private:
    QPointer<QWebEngineProfile> profile_;
};
