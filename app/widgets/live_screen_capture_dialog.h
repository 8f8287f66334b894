#pragma once
// What a screen-capture source captures: a whole monitor or one application window,
// with or without the pointer; the settings a new source starts with; and the labels
// monitors and windows are shown by.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedLayout;
class QToolButton;

nlohmann::ordered_json screenCaptureDefaults(bool window);
// "Screen 2 · DELL U2720Q · 2560 × 1440 · Main", the parts that are there.
QString screenEntryLabel(const nlohmann::json& monitor);
// "[app] title" or the title alone, on one line.
QString windowEntryLabel(const nlohmann::json& window);

class LiveScreenCaptureDialog : public QWidget {
    Q_OBJECT
public:
    using Map = nlohmann::ordered_json;
    using OnChanged = std::function<void(const Map&)>;

    LiveScreenCaptureDialog(Map settings, OnChanged onChanged, QWidget* parent = nullptr);

    // Lists the entries of the current mode; a reply older than the newest load is dropped.
    QCoro::Task<void> load();
    void setMode(int mode);
    void refresh();

    static bool windowMode(const Map& map);
    // The saved entry in `entries`, or -1.
    static int findSaved(const Map& map, const std::vector<nlohmann::json>& entries);

    const Map& working() const { return working_; }
    bool loaded() const { return entries_.has_value(); }
    bool canAccept() const;
    QComboBox* modeBox() const { return modeBox_; }
    QComboBox* entryBox() const { return entryBox_; }
    QCheckBox* cursorBox() const { return cursorBox_; }
    QCheckBox* clientBox() const { return clientBox_; }
    QToolButton* refreshButton() const { return refresh_; }
    // "No open windows found." or "No screen found." while that shows, else "".
    QString emptyText() const;

signals:
    void redrawn();

private:
    void choose(const nlohmann::json& entry);
    void changed();
    void redraw();

    Map working_;
    OnChanged onChanged_;
    std::optional<std::vector<nlohmann::json>> entries_;
    int loadNumber_ = 0;

    QComboBox* modeBox_;
    QLabel* entryLabel_;
    QStackedLayout* entryPages_;
    QComboBox* entryBox_;
    QLabel* empty_;
    QToolButton* refresh_;
    QCheckBox* cursorBox_;
    QCheckBox* clientBox_;
    QWidget* clientRow_;
};

// A copy of the edited settings on "OK", nothing on "Cancel".
QCoro::Task<std::optional<nlohmann::ordered_json>> showScreenCaptureProperties(
    QWidget* at, nlohmann::ordered_json settings, std::function<void(const nlohmann::ordered_json&)> onChanged = {});
