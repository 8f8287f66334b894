#pragma once
// The operator's page of the PC teleprompter: a rundown of scripts with its editor, the
// look and reading settings, the phone remote, and the push of the laid-out script to
// the native output. While it exists it owns the teleprompter; closed with the output
// still open it hands over to headless control.

#include "app/screens/teleprompter_pc_screen/tp_script_pics.h"
#include "app/screens/teleprompter_pc_screen/tp_script_raster.h"
#include "app/services/teleprompter_pc_service.h"

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPicture;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class QrPainter;

class TeleprompterPcScreen : public QWidget {
    Q_OBJECT
public:
    // What the page asks of the user; tests answer in place of the dialogs.
    enum class LeaveChoice { dismissed, stay, closeIt, keepRunning };
    struct Hooks {
        std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickTextFile;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString current)> askName;
        std::function<QCoro::Task<bool>(QWidget*, QString title)> confirmRemove;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString family)> pickFont;
        std::function<QCoro::Task<std::optional<QColor>>(QWidget*, QColor current)> pickColour;
        std::function<QCoro::Task<LeaveChoice>(QWidget*)> askLeave;
        // Closes the topmost entry of the page stack; set by the host.
        std::function<void()> closeTop;
        // Waits until a font family can be used by the text engine.
        std::function<QCoro::Task<void>(QString family)> fontReady;
    };
    static Hooks defaultHooks();

    explicit TeleprompterPcScreen(QWidget* parent = nullptr, Hooks hooks = defaultHooks());
    ~TeleprompterPcScreen() override;

    // The host held a leave of its page: asks whether the output keeps running.
    QCoro::Task<void> onLeaveHeld();

    // ---- state (read by the hotkey actions and the output control) --------------------
    QPlainTextEdit* _script = nullptr;
    QTimer _saveTimer;
    std::optional<QString> _pendingText;
    bool _loading = true;
    double _wpm = 120;
    double _fontSize = 64;
    double _lineHeight = 1.5;
    double _textWidth = 0.8;
    int _countdown = 3;
    bool _cueLine = true;
    double _cuePos = 0.4;
    bool _mirrorH = false;
    bool _mirrorV = false;
    bool _loop = false;
    QString _countdownStyle = QStringLiteral("numbers");
    QList<TpScriptItem> _rundown;
    QSet<QString> _seenIds;
    int _rundownAt = 0;
    QString _fontFamily;
    quint32 _textColor = 0xFFFFFFFF;
    quint32 _bgColor = 0xFF000000;
    QString _align = QStringLiteral("center");
    QString _direction = QStringLiteral("auto");
    QList<TpSection> _sections;
    QString _hotkeysText;
    QList<QVariantMap> _monitors;
    bool _open = false;
    bool _windowed = false;
    bool _playing = false;
    int _outW = 1920;
    int _outH = 1080;
    double _scrollLength = 0;
    double _textHeight = 0;
    double _knownY = 0;
    std::optional<TpScriptPics> _pics;
    std::shared_ptr<QPicture> _picture;
    QString _lastMessage;

    int _words() const;
    double _pixelsPerSecond() const;
    QString _readingTime() const;
    TpLook _look() const;

    QCoro::Task<void> _load();
    QCoro::Task<void> _pushScript(bool keep = false);
    void _makeRemotePreview();
    void _syncLive();
    void _pushLook();
    void _message(const QString& text);
    // Runs a task to its end without anybody waiting for it.
    static void _detach(QCoro::Task<void>&& task);

    void _onScriptChanged(const QString& text);
    QCoro::Task<void> _openTextFile();
    QCoro::Task<void> _goScript(int index);
    QCoro::Task<void> _goScriptForce(int index);
    QCoro::Task<void> _addScript();
    QCoro::Task<void> _renameScript();
    QCoro::Task<void> _deleteScript();
    QCoro::Task<void> _onRundownAdded();
    QCoro::Task<void> _pickFont();
    QCoro::Task<void> _pickColour(bool text);
    void _setRemote(bool on);

    // Ends of slider drags and choices of the settings sections.
    void _endSpeed();
    void _endCountdown();
    void _chooseCountdownStyle(const QString& style);
    void _setLoop(bool on);
    void _endLayoutSlider();
    void _chooseAlign(const QString& align);
    void _chooseDirection(const QString& direction);
    void _setCueLine(bool on);
    void _endCuePos();
    void _setMirror(bool horizontal, bool on);

    // Filled in by the output and reading control; empty until then.
    void _pushInfo() {}
    void _startStatusPoll() {}
    void _startMirrorTicker() {}
    void _onHotkey(const QString&) {}
    QCoro::Task<void> _armHotkeys();
    // What stays outside the page when it closes with the output open, and when closed.
    void _goHeadless();
    void _shutDownOutside();
    QCoro::Task<void> _closeOutput();

    bool twoColumns() const { return _twoColumns; }
    QWidget* controlsSlot(const char* name) const;

signals:
    void messageShown(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    QWidget* _scriptCard();
    QWidget* _rundownBar();
    QWidget* _controlsColumn();
    QWidget* _readingSection();
    QWidget* _lookSection();
    QWidget* _mirrorSection();
    QWidget* _remoteSection();
    void _refresh();
    void _applyLayout();
    void _saveNow(const QString& text);
    void _storeEditorIntoCurrent();
    // Puts script `index` into the editor, paused, and stores where the rundown stands.
    TpScriptItem _putUp(int index, bool saveRundown);
    void _setEditorText(const QString& text);
    void _releasePictures();
    bool _alive() const { return !_disposed; }

    Hooks _hooks;
    bool _disposed = false;
    bool _twoColumns = true;
    bool _settingText = false;
    quint64 _pushGeneration = 0;
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);

    QWidget* _titleClose = nullptr;
    QWidget* _progress = nullptr;
    QWidget* _body = nullptr;
    QBoxLayout* _bodyLayout = nullptr;
    QWidget* _card = nullptr;
    QScrollArea* _controlsScroll = nullptr;
    QLabel* _counts = nullptr;
    QWidget* _rundownStrip = nullptr;
    QComboBox* _rundownList = nullptr;
    QLabel* _rundownPos = nullptr;
    QPushButton* _prevButton = nullptr;
    QPushButton* _nextButton = nullptr;
    QLabel* _messageBar = nullptr;
    QTimer _messageTimer;
    std::vector<std::function<void()>> _refreshers;
    QWidget* _slider(QVBoxLayout* into, const QString& label, std::function<QString()> valueText, double min,
                     double max, int divisions, std::function<double()> value, std::function<void(double)> onDrag,
                     std::function<void()> onEnd, const QString& help = {});
    QrPainter* _qr = nullptr;
};
