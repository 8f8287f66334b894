#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

#include "app/screens/template_editor_screen/page_canvas_link.h"

class QDialog;
class TemplateEditorScreen;
class WebPageView;
class WebScriptRunner;

// The template editor's live page canvas: the application's canvas page in a web view
// placed in the editor canvas's page place, under the box outlines. It starts the
// browser (three tries, 300 and 600 ms apart), loads the page, pokes it until it says
// "ready", then sends the template, the graphics, the placeholders and the texts, and
// keeps them current as the editor changes them. A snapshot of the page (with its
// transparency) can become the template's thumbnail.
class TemplatePageCanvas : public QObject, public PageCanvasLink {
    Q_OBJECT
public:
    static constexpr int kEnvironmentAttempts = 3;
    static constexpr int kEnvironmentRetryStepMs = 300;

    explicit TemplatePageCanvas(TemplateEditorScreen& screen);
    ~TemplatePageCanvas() override;

    // The browser set-up: an error text, or empty when it can be used. Tests replace it.
    using EnvironmentFactory = std::function<QString()>;
    static void setEnvironmentFactoryForTesting(EnvironmentFactory factory);
    // Statements go here in place of the page (tests record them); null: the page.
    void setScriptSinkForTesting(WebScriptRunner* sink) { sink_ = sink; }

    // Starts the browser once the screen's canvas is in place.
    void start();

    void syncElements(const TemplateEditorState& state) override;
    void sendTextElement(const TemplateEditorState& state, const EditorElement& box) override;
    void sendAllTexts(const TemplateEditorState& state) override;
    void playGfx() override;
    void captureSnapshot() override;
    void initCanvas(const TemplateEditorState& state) override;
    void sendGfx(const TemplateEditorState& state) override;
    void loadFont(const QString& family, const QByteArray& fontFile, int weight, bool italic) override;
    bool isReady() const override;

    // One message of the page (public for tests).
    void onMessage(const QVariantMap& message);
    WebPageView* view() const;
    // The snapshot dialog while open.
    QDialog* snapshotDialog() const { return snapshot_; }
    void showSnapshotPreview(const QByteArray& bytes);

signals:
    // A snapshot was taken and converted (the bytes shown in the dialog).
    void snapshotShown(const QByteArray& bytes);

private:
    void initEnvironment(int attempt);
    void createView();
    void fail(const QString& why);
    void send(const QString& statement);
    void sendReady(const QString& statement);
    void finishSnapshot();
    // Writes the graphics whole to the private preview file and loads it in the page.
    void showGfxFile(const QByteArray& bytes, bool isVideo);

    QPointer<TemplateEditorScreen> screen_;
    QPointer<WebPageView> view_;
    WebScriptRunner* sink_ = nullptr;
    QPointer<QDialog> snapshot_;
    bool snapshotRunning_ = false;
    int gfxRequest_ = 0;
};
