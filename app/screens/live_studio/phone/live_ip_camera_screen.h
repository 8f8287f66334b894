#pragma once
// "Phone camera": the page where the operator runs the IP-camera server, adds, names and
// removes cameras, sets their resolution and PIN, shows each camera's phone link as a
// QR code, watches each phone's state and picture, unblocks devices locked out by wrong
// PINs and chooses whether a phone's sound is heard on the PC.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IpCameraServer;
class IpCamSlot;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class VideoCallService;
struct IpCamPhone;

class LiveIpCameraScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;
    static constexpr quint32 kGreen = 0xFF22C55E;
    static constexpr quint32 kAmber = 0xFFF59E0B;
    static constexpr quint32 kRed = 0xFFEF4444;
    static constexpr quint32 kPictureGround = 0xFF14181F;

    struct StateText {
        QString text;
        quint32 color;
    };

    // Null services mean the process's own.
    explicit LiveIpCameraScreen(IpCameraServer* server = nullptr, VideoCallService* call = nullptr, QWidget* parent = nullptr);
    ~LiveIpCameraScreen() override;

    // Whether public mode is on with a key (the key store's answer).
    std::function<bool()> publicModeActive;

    StateText cameraState(const IpCamSlot& camera) const;
    StateText statusChip() const;
    bool phoneLive(const IpCamPhone& phone) const;
    IpCamSlot* selected() const;
    bool busy() const { return _busy; }
    bool wide() const { return _wide; }
    QLineEdit* nameField() const { return _name; }

    QCoro::Task<void> _toggle();
    QCoro::Task<void> _changeCamPin();
    QCoro::Task<void> _newCamCode();
    QCoro::Task<void> _removeCam();
    QCoro::Task<void> _addCamera();
    void select(const QString& slot);
    // The name field's commit: always on submit, on focus-out only when it changed.
    void _commitName(bool onlyWhenChanged);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    QWidget* _topBar();
    QWidget* _list();
    QWidget* _tile(IpCamSlot& camera);
    QWidget* _detail();
    QWidget* _pictureArea(IpCamSlot& camera);
    QWidget* _phoneTile(IpCamSlot& camera, const IpCamPhone& phone);
    QWidget* _settingsColumn(IpCamSlot& camera);
    QWidget* _chip(const StateText& state);
    void _run(QCoro::Task<void> task);

    IpCameraServer* _server;
    VideoCallService* _call;
    bool _busy = false;
    std::optional<QString> _selId;
    QString _nameFor;
    QLineEdit* _name = nullptr;
    QTimer* _tick = nullptr;
    bool _wide = true;
    QVBoxLayout* _page = nullptr;
    QWidget* _body = nullptr;
};
