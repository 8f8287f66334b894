#pragma once
// The server room's public mode card: switches public mode (phones on other networks
// reach this computer's phone servers through a TURN relay in the user's own Cloudflare
// account), sets the key up with a test, fetches it from the account, removes it, and
// after each change hands fresh ICE servers to the phone servers that run.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CloudflareTurnKey;
class LiveDialog;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ZqSwitch;

class ServerPublicModeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 kErrorColor = 0xFFE5484D;
    static constexpr quint32 kOkColor = 0xFF30A46C;

    // What the card refreshes after a change: the characters server's phone tunnel
    // (only while that server listens) and the phone cameras (which do nothing while
    // stopped). The studio plugs in its servers; tests count.
    struct Servers {
        std::function<bool()> charactersListening;
        std::function<QCoro::Task<void>()> refreshTunnelIce;
        std::function<QCoro::Task<void>()> refreshCameraIce;
    };

    explicit ServerPublicModeCard(CloudflareTurnKey* store = nullptr, QWidget* parent = nullptr);
    ~ServerPublicModeCard() override;

    Servers servers;
    // Opens a link in the browser; only http and https links are opened.
    std::function<bool(const QUrl&)> openUrl;

    QString _status() const;
    QString _keyLabel() const;
    bool busy() const { return _busy; }

    QCoro::Task<void> _applyToServer();
    QCoro::Task<void> _toggle(bool on);
    QCoro::Task<void> _fromAccount();
    QCoro::Task<void> _remove();
    QCoro::Task<void> _setup();
    QCoro::Task<void> showCloudflareKeyTerms();
    static QStringList termsPoints();
    // Opens `link` when it is an http or https address; false otherwise.
    bool openLink(const QString& link);

    // The set-up dialog while it is shown, for the page's keys and tests.
    struct SetupDialog {
        LiveDialog* dialog = nullptr;
        QLineEdit* keyId = nullptr;
        QLineEdit* token = nullptr;
        QCheckBox* saveToAccount = nullptr;
        QCheckBox* terms = nullptr;
        QLabel* message = nullptr;
        QList<QAbstractButton*> buttons;   // Cancel, Test, Save
        bool busy = false;
        bool messageIsError = false;
    };
    SetupDialog* setupDialog() { return _dialog.get(); }
    QCoro::Task<void> runTest(bool thenSave = false);

private:
    void _rebuild();
    void _note(const QString& text);
    void _setMessage(const QString& text, bool error);
    void _setDialogBusy(bool busy);
    QWidget* _setupContent(const QString& dashboard);

    CloudflareTurnKey* _store;
    bool _busy = false;
    QVBoxLayout* _body = nullptr;
    std::unique_ptr<SetupDialog> _dialog;
};
