#pragma once
// Where the next live goes: a modal sheet that walks the user through one platform's
// set-up (YouTube with an own key or the connected channel and its details, Facebook
// with an own key or a Page, a custom server) or picks several platforms at once.
// Each step's title, "Back" target, primary button and its enabling are one row of the
// step table; the sheet answers accepted (go live) or rejected. A click outside does
// not close it; Escape is the quiet button ("Cancel" on the first step, else "Back").
//
// Backend answers that arrive after the sheet closed are dropped.

#include "app/screens/live_studio/output/go_live_step.h"

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LiveDialog;
class LiveDialogButton;
class LiveOutput;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

class GoLiveSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    // The frame's side padding around the step's rows.
    static constexpr int kBodyInset = 40;

    GoLiveSheet(LiveOutput& output, QWidget* parent);
    ~GoLiveSheet() override;

    struct FbPage {
        QString type;
        QString id;
        QString name;
    };
    enum class Field { ytTitle, ytDescription, ytUrl, ytKey, fbTitle, fbDescription, fbUrl, fbKey, customUrl, customKey };

    // ---- State ----
    GoLiveStep step = GoLiveStep::destination;
    QString platform;
    bool multi = false;
    QStringList chosen;
    bool busy = false;
    bool ytKnown = false;
    QString ytRoute = QStringLiteral("key");
    QString fbRoute;
    std::optional<QString> note;
    bool ytConnected = false;
    bool fbConnected = false;
    std::vector<FbPage> pages;
    bool pagesLoading = false;
    bool pagesAsked = false;
    QString pageId;
    QString pageName;
    bool keyFetching = false;
    bool ytDisconnecting = false;
    bool fbDisconnecting = false;
    QString privacy;
    std::optional<QString> thumb;

    // The trimmed text of a field.
    QString text(Field field) const;
    void setText(Field field, const QString& text);
    QWidget* fieldWidget(Field field) const;

    // ---- Moves ----
    void choose(const QString& platformId);
    void openSetup(const QString& platformId);
    QCoro::Task<void> checkYoutube(bool toRouteStep = false);
    QCoro::Task<void> fillKeyIfEmpty();
    QCoro::Task<void> loadFbTargets();
    void back(GoLiveStep to);
    void finish();
    QCoro::Task<void> disconnectYoutube();
    QCoro::Task<void> disconnectFacebook();
    QCoro::Task<void> pickThumb();
    // Stores what was set up for one platform in the studio and the settings.
    void commitPick(const QString& platformId);

    // ---- The buttons as shown ----
    QString stepTitle() const;
    QString primaryLabel() const;
    bool primaryEnabled() const;
    QString quietLabel() const;
    void pressPrimary();
    void pressQuiet();
    // The error under the URL field of the step, when its address is refused.
    std::optional<QString> urlError() const;

    QString youtubeTileNote() const;
    QString customTileNote() const;
    QString facebookTileNote() const;

    void rebuild();

    // Escape: the quiet button.
    void reject() override;
    void toStep(GoLiveStep next);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct StepRow;
    static const StepRow& rowOf(GoLiveStep step);
    static const std::vector<StepRow>& table();

    // Primary actions and their enabling, one per step row.
    void primaryDestination();
    void primaryYtRoute();
    void primaryConnect();
    void primaryFbRoute();
    void primaryFbConnect();
    bool enabledWhileIdle() const;
    bool enabledDestination() const;
    bool enabledStreamKey() const;
    bool enabledConnect() const;
    bool enabledFbKey() const;
    bool enabledFbConnect() const;
    bool enabledFbTarget() const;
    bool enabledCustomKey() const;
    bool always() const { return true; }

    // Bodies.
    void bodyDestination(QVBoxLayout* column);
    void bodyYtRoute(QVBoxLayout* column);
    void bodyStreamKey(QVBoxLayout* column);
    void bodyConnect(QVBoxLayout* column);
    void bodyTitle(QVBoxLayout* column);
    void bodyDescription(QVBoxLayout* column);
    void bodyPrivacy(QVBoxLayout* column);
    void bodyThumbnail(QVBoxLayout* column);
    void bodyFbRoute(QVBoxLayout* column);
    void bodyFbConnect(QVBoxLayout* column);
    void bodyFbKey(QVBoxLayout* column);
    void bodyFbTarget(QVBoxLayout* column);
    void bodyFbTitle(QVBoxLayout* column);
    void bodyFbDesc(QVBoxLayout* column);
    void bodyCustomKey(QVBoxLayout* column);

    QWidget* tile(QWidget* parent, const QString& value, const QString& group, const QString& title,
                  const QString& subtitle, std::function<void()> tap, bool enabled = true, bool tileBusy = false,
                  const QString& mark = {}, int glyph = -1, std::optional<quint32> color = std::nullopt);
    void addUrlAndKey(QVBoxLayout* column, Field url, Field key, const QString& urlHint, bool keyFirst);
    void addNote(QVBoxLayout* column);
    void addAccountFooter(QVBoxLayout* column, bool footerBusy, const QString& fallback, const QString& platformName,
                          const QString& account, std::function<void()> disconnect);
    void addStepLabel(QVBoxLayout* column, int n, int of);
    QLabel* choiceMark(bool enabled, bool selected) const;
    QLabel* addLine(QVBoxLayout* column, const QString& text, const char* name = nullptr);
    QString titleLineText() const;
    void parkFields();
    void refreshButtons();
    void fitHeight();
    void fieldEdited();

    LiveOutput& output_;
    QWidget* fields_[10] = {};
    LiveDialog* frame_ = nullptr;
    QPointer<QWidget> content_;
    LiveDialogButton* quiet_ = nullptr;
    LiveDialogButton* primary_ = nullptr;
    QWidget* urlErrorLabel_ = nullptr;
    QWidget* focusFirst_ = nullptr;
    // The line under a title field, which says what the typed title does.
    QPointer<QLabel> titleLine_;
    bool rebuildPending_ = false;
    bool refitPending_ = false;
};
