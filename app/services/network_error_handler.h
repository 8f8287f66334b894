#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class NetworkFailure;

// Turns a failure into one short sentence for the user and a problem code:
//   "LG-1" no network, "LG-2" the app cannot save files, "LG-3" the secure connection
//   failed, "LG-4" the server was too slow or the exchange failed; none otherwise.
// Recognises a TLS failure caused by a wrong clock and shows the wrong-clock dialog
// once however many requests fail together.
class NetworkErrorHandler {
public:
    static const QString& clockSkewSentence();
    static const QString& offlineSentence();
    static const QString& accessDeniedSentence();
    static const QString& diskFullSentence();
    static const QString& secureFailureSentence();
    static const QString& timeoutSentence();
    static const QString& genericSentence();

    // The failure to raise in place of `failure`: a ClockSkewException (after the
    // wrong-clock dialog was scheduled) for a wrong-clock failure, else `failure` itself.
    static std::exception_ptr handle(std::exception_ptr failure);

    static QString friendly(const std::exception& failure);
    static QString friendly(std::exception_ptr failure);
    static std::optional<QString> problemCode(const std::exception& failure);
    static std::optional<QString> problemCode(std::exception_ptr failure);

    static bool isOffline(const std::exception* failure);
    static bool isAccessDenied(const std::exception& failure);
    static bool isOfflineText(const std::optional<QString>& text);
    static bool isSecureFailure(const std::exception& failure);
    static bool isClockSkew(const std::exception& failure);

    static bool dialogShowing();
    // Replaces how the wrong-clock dialog is shown (tests); null restores the default
    // modal message box over the active window. The presenter returns when it closed.
    static void setDialogPresenter(std::function<void()> presenter);
};
