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
#include <QSize>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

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
class TpMirrorView;

class TeleprompterPcScreen : public QWidget {
    Q_OBJECT
public:
    // As wide as the script card's and the controls' rows need, so a window that holds
    // the screen keeps its buttons whole rather than scrolling them out sideways.
    QSize minimumSizeHint() const override;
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
        // "Close the teleprompter?" while reading; true to close.
        std::function<QCoro::Task<bool>(QWidget*)> confirmClose;
        // The wall clock in milliseconds and a wait, for the poll, the monitor and the countdown.
        std::function<qint64()> nowMs;
        std::function<QCoro::Task<void>(int ms)> wait;
        // The capture dialog titled with an action's label; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString label)> captureHotkey;
        // "Key already in use" with its sentence; true to move the key.
        std::function<QCoro::Task<bool>(QWidget*, QString text)> moveHotkey;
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

    // ---- output and reading control ------------------------------------------------------
    int _countdownLeft = 0;
    bool _countdownCancelled = false;
    bool _operatorOpen = false;
    double _readProgress = 0;
    qint64 _knownAt = 0;
    double _viewY = 0;
    QTimer _pollTimer;
    QTimer _tickTimer;
    QTimer _resizeTimer;
    QSize _resizeTo;
    qint64 _infoSecond = -1;
    bool _statusPending = false;

    QCoro::Task<void> _openOn(QString monitorId, bool windowed = false);
    QCoro::Task<void> _confirmClose();
    QCoro::Task<void> _togglePlay();
    QCoro::Task<void> _stopRead();
    QCoro::Task<void> _goTop();
    void _jumpTo(double y);
    void _scrubBy(double d);
    void _jumpLines(int n);
    void _nudgeSpeed(double direction);
    QCoro::Task<void> _setOperator(bool open);
    // The scroll position where the read ends.
    double _endY() const { return std::max(0.0, _scrollLength - _outH * 0.5); }
    // Where the read ends: the last line has passed the cue line. The scroll runs on to
    // `_endY`, but the times count only the text, so they agree with the script card's
    // reading time (the words at the speed) whatever the output's height.
    double _readEndY() const { return std::min(_textHeight, _endY()); }
    std::optional<int> _secondsLeft() const;
    std::optional<QString> _elapsedOfTotal() const;
    // "m:ss".
    static QString _clock(int seconds);
    void _pushInfo();
    void _startStatusPoll();
    void _startMirrorTicker();
    void _pollTick();
    QCoro::Task<void> _poll();
    void _adoptSize();
    void _mirrorTick();
    void _setViewY(double y);
    void _showViewY();
    qint64 _now() const;
    // ---- hotkeys ---------------------------------------------------------------------------
    TeleprompterPcService::Hotkeys _hotkeys;
    QStringList _failedHotkeys;
    bool _editorFocus = false;
    // The normal form of a combo, for telling whether two combos are the same hotkey.
    static QString comboKey(const QString& text);
    void _onHotkey(const QString& action);
    void _changeLook(double font, double space, double width);
    QCoro::Task<void> _recordHotkey(QString action, QString label);
    QCoro::Task<void> _useClicker();
    void _clearHotkey(const QString& action);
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build();
    QWidget* _scriptCard();
    QWidget* _rundownBar();
    QWidget* _controlsColumn();
    QWidget* _readingSection();
    QWidget* _lookSection();
    QWidget* _mirrorSection();
    QWidget* _remoteSection();
    void _buildOpenSection(QWidget* slot);
    void _buildTransportBar(QWidget* slot);
    void _buildHotkeySection(QWidget* slot);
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
    TpMirrorView* _mirror = nullptr;
    QLabel* _timeLeft = nullptr;
    QLabel* _timeElapsed = nullptr;
    QLabel* _timeEnd = nullptr;
};
