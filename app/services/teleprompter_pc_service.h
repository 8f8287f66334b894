#pragma once
// The PC teleprompter's one door to the native teleprompter channel, its preferences
// (keys "tp_pc_*" in the settings store), its rundown of scripts, the process-wide live
// reading state and `dispatch`, the entry point for actions that come from phones.
// Channel calls never fail towards callers: each wrapper turns a failure or a reply of
// the wrong shape into a fixed fallback.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <cstdint>
#include <utility>
#include <vector>

// One script of the rundown.
struct TpScriptItem {
    QString id;
    QString title;
    QString text;

    bool operator==(const TpScriptItem&) const = default;
};

struct TpSection {
    QString title;
    double y = 0;
};

// The live reading state that the teleprompter screen keeps up to date and the phone
// servers read.
struct TpLive {
    bool open = false;
    bool windowed = false;
    double wpm = 120;
    double textHeight = 0;
    double rasterHeight = 0;
    int words = 0;
    double outW = 1920;
    double outH = 1080;
    double imgW = 0;
    double cue = 0.4;
    double lineStep = 96;
    int countdown = 3;
    QString countdownStyle = QStringLiteral("numbers");
    bool loop = false;
    int scriptAt = 0;
    int scriptCount = 1;
    QString scriptTitle;
    bool pageOpen = false;
    QList<TpSection> sections;
    std::optional<QByteArray> previewPng;
    int previewRev = 0;

    // Scroll speed; 0 without words or text.
    double pixelsPerSecond() const;
    // The scroll position at which the last line reaches the middle of the output.
    double endPosition() const { return rasterHeight - outH * 0.5; }
};

class TeleprompterPcService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/teleprompter";

    // Only for its signal; everything else is static.
    static TeleprompterPcService* notifier();

    static TpLive& live();
    static int rundownRev();

    // ---- channel ---------------------------------------------------------------------
    static QCoro::Task<QList<QVariantMap>> listMonitors();
    static QCoro::Task<std::optional<QSize>> openOutput(QString monitor, bool windowed);
    static QCoro::Task<bool> openOperator();
    static QCoro::Task<void> closeOperator();
    static QCoro::Task<void> closeOutput();
    static QCoro::Task<bool> setScript(int width, int height, QByteArray rgba, bool keep);
    // The same; the bytes move into the call, so a tall raster is not held twice.
    static QCoro::Task<bool> setScript(int width, int height, std::vector<uint8_t> rgba, bool keep);
    static QCoro::Task<void> play(double pixelsPerSecond);
    static QCoro::Task<void> pause();
    static QCoro::Task<void> goToTop();
    static QCoro::Task<void> setSpeed(double pixelsPerSecond);
    static QCoro::Task<void> seekBy(double dy);
    static QCoro::Task<void> seekTo(double y);
    static QCoro::Task<void> pushPauses(QList<double> ys);
    static QCoro::Task<void> pushLoop(bool loop);
    static QCoro::Task<void> pushLineStep(double px);
    static QCoro::Task<void> pushMirror(bool horizontal, bool vertical);
    static QCoro::Task<void> pushBackground(quint32 color);
    static QCoro::Task<void> pushCueLine(quint32 color, double position);
    static QCoro::Task<void> setOverlay(QString text);
    static QCoro::Task<void> setInfo(QString text);
    static QCoro::Task<QVariantMap> status();
    static QCoro::Task<bool> isSupported();

    // Reading rules of a status reply: true only for the boolean true; 0 when missing.
    static bool statusFlag(const QVariantMap& status, const QString& key);
    static double statusScrollY(const QVariantMap& status);

    // The receiver of the native "hotkey" call; an empty handler leaves the calls unheard.
    using HotkeyHandler = std::function<void(const QString& action)>;
    static void onHotkey(HotkeyHandler handler);
    static const HotkeyHandler& hotkeyHandler();

    // ---- hotkeys ---------------------------------------------------------------------
    // The actions that can have a hotkey, in the order of the table, with their labels.
    struct HotkeyAction {
        const char* action;
        const char* label;
    };
    static const QList<HotkeyAction>& hotkeyActions();
    static QString hotkeyLabel(const QString& action);
    // Action → combo text ("Ctrl+Alt+F5").
    using Hotkeys = QMap<QString, QString>;
    // {"ctrl", "alt", "shift": bool, "key": upper-case key name}; none when it does not parse.
    static std::optional<QVariantMap> parseCombo(const QString& text);
    static QCoro::Task<Hotkeys> getHotkeys();
    static QCoro::Task<void> setHotkeys(Hotkeys table);
    // Replaces every armed hotkey with `table`; the actions that could not be registered.
    static QCoro::Task<QStringList> armHotkeys(Hotkeys table);

    // ---- headless control ------------------------------------------------------------
    // With the screen closed and the output open: hotkeys, native buttons and phones act
    // on the output through `headless`, which reads only `live`.
    static void goHeadless();
    static void leaveHeadless();
    static QCoro::Task<void> _headlessMaster();
    static QCoro::Task<void> headless(QString action);
    static bool headlessCountdownRunning();
    // Ends everything outside the screen: actions dropped, hotkeys released, remote stopped.
    static void shutDownOutside();
    // The countdown's one-second wait; tests put in their own.
    static std::function<QCoro::Task<void>(int ms)>& headlessWait();

    // ---- rundown ---------------------------------------------------------------------
    static QCoro::Task<QList<TpScriptItem>> getRundown();
    // Replaces the stored rundown with `items`. Stored scripts whose ids neither `items`
    // nor `seen` hold were added elsewhere since the caller's read: they are kept at the
    // end, so an addition is not lost and a removal the caller made is not undone.
    static QCoro::Task<void> setRundown(QList<TpScriptItem> items, QSet<QString> seen = {});
    static QCoro::Task<int> addToRundown(QList<std::pair<QString, QString>> scripts);
    static QCoro::Task<int> getRundownIndex();
    static QCoro::Task<void> setRundownIndex(int index);

    // ---- preferences -----------------------------------------------------------------
    static QCoro::Task<double> getWpm();
    static QCoro::Task<void> setWpm(double wpm);
    static QCoro::Task<double> getFontSize();
    static QCoro::Task<void> setFontSize(double size);
    static QCoro::Task<double> getLineHeight();
    static QCoro::Task<void> setLineHeight(double height);
    static QCoro::Task<double> getTextWidth();
    static QCoro::Task<void> setTextWidth(double fraction);
    static QCoro::Task<int> getCountdown();
    static QCoro::Task<void> setCountdown(int seconds);
    static QCoro::Task<QString> getCountdownStyle();
    static QCoro::Task<void> setCountdownStyle(QString style);
    static QCoro::Task<bool> getCueLine();
    static QCoro::Task<void> setCueLine(bool on);
    static QCoro::Task<double> getCuePosition();
    static QCoro::Task<void> setCuePosition(double fraction);
    static QCoro::Task<bool> getMirrorH();
    static QCoro::Task<void> setMirrorH(bool on);
    static QCoro::Task<bool> getMirrorV();
    static QCoro::Task<void> setMirrorV(bool on);
    static QCoro::Task<bool> getLoop();
    static QCoro::Task<void> setLoopSetting(bool on);
    static QCoro::Task<QString> getFontFamily();
    static QCoro::Task<void> setFontFamily(QString family);
    static QCoro::Task<quint32> getTextColor();
    static QCoro::Task<void> setTextColor(quint32 argb);
    static QCoro::Task<quint32> getBgColor();
    static QCoro::Task<void> setBgColor(quint32 argb);
    static QCoro::Task<QString> getAlign();
    static QCoro::Task<void> setAlign(QString align);
    static QCoro::Task<QString> getDirection();
    static QCoro::Task<void> setDirection(QString direction);
    static QCoro::Task<QString> getHotkeysText();
    static QCoro::Task<void> setHotkeysText(QString json);
    static QCoro::Task<void> setLastMonitor(QString id);

    // Stored text forms: a real keeps its fractional part (120 → "120.0").
    static QString realText(double value);
    static QCoro::Task<void> _put(QString key, QString text);
    static QCoro::Task<double> _num(QString key, double fallback);
    static QCoro::Task<bool> _bool(QString key, bool fallback);
    static QCoro::Task<QString> _raw(QString key, QString fallback);

    // ---- texts and actions -----------------------------------------------------------
    static int wordCount(const QString& text);
    static QString countdownText(const QString& style, int n);
    // None when the action was taken, else the refusal sentence.
    static std::optional<QString> dispatch(const QString& action, std::optional<double> y);

signals:
    void rundownChanged(int rev);

private:
    TeleprompterPcService() = default;
};
