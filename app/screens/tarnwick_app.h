#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AgencyBlockedGate;
class Navigator;
enum class ThemeMode;

// The root view: the application-wide navigator (home: the splash screen; named route
// "/login": the welcome screen) inside the blocked-agency gate, themed from the edition's
// primary colour in the stored theme mode. It rebuilds its theme and title when the mode
// or the edition configuration changes, and refreshes an agency's or a reporter's user
// record when the application comes back to the foreground, at most once per 60 s.
// Closing its window asks the guards of the pages it holds (a recording studio) first.
class TarnwickApp : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalUs = 60'000'000;
    static constexpr int kThemeTransitionMs = 200;

    explicit TarnwickApp(QWidget* parent = nullptr);
    ~TarnwickApp() override;

    Navigator* navigator() const { return navigator_; }
    AgencyBlockedGate* gate() const { return gate_; }
    QString title() const;

    // The application came back to the foreground.
    void onResumed();
    // The theme and title from the current mode and edition configuration.
    void rebuild();

    // ---- test seams ----
    void setClockForTesting(std::function<qint64()> nowMicros) { clock_ = std::move(nowMicros); }
    void setRefreshForTesting(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    // Walks that look at every screen in both appearances switch at once: the fade only
    // delays the settled picture they look at.
    static void setThemeFadeForTesting(bool fade) { themeFade_ = fade; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    static inline bool themeFade_ = true;
    qint64 nowMicros() const;
    void startRefresh();

    Navigator* navigator_;
    AgencyBlockedGate* gate_;
    std::optional<qint64> lastRefreshUs_;
    std::optional<bool> appliedDark_;
    std::function<qint64()> clock_;
    std::function<void()> refresh_;
};
