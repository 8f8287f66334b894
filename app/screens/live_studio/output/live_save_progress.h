#pragma once
// The progress of saving a stopped recording: a message and a fraction (none while a
// step cannot say how far it is). The go-live pill and the save dialog follow it; the
// stop flow owns it for as long as the save runs.

#include <QObject>
#include <QString>

#include <optional>

class LiveSaveProgress : public QObject {
    Q_OBJECT
public:
    struct Value {
        QString message;
        std::optional<double> fraction;
        bool operator==(const Value&) const = default;
    };

    static inline const QString kFinishing = QStringLiteral("Finishing the recording\u2026");
    static inline const QString kSaving = QStringLiteral("Saving to your files\u2026");
    static inline const QString kSaved = QStringLiteral("Saved");

    explicit LiveSaveProgress(QObject* parent = nullptr);

    const Value& value() const { return value_; }
    void set(const QString& message, std::optional<double> fraction);
    // An engine stop phase (1 to 4) as the save's first half; other numbers change nothing.
    void stopPhase(int phase);
    // The repack's progress as the third quarter, the move's as the last.
    void repack(double fraction);
    void move(double fraction);

    // The step of an engine stop phase, none for a number outside 1 to 4.
    static std::optional<Value> forStopPhase(int phase);
    // "57%" for 0.57; the fraction is kept to 0..1.
    static QString percentText(double fraction);

signals:
    void changed();

private:
    Value value_{kFinishing, std::nullopt};
};
