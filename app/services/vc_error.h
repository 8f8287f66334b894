#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure of the video-call server client: a code ("VC-1" … "VC-5", or the server's
// own code for a refusal) and the sentence shown to the user unchanged.
class VcError : public std::exception {
public:
    VcError(QString code, QString message)
        : code(std::move(code)), message(std::move(message)), what_(this->message.toStdString()) {}
    const char* what() const noexcept override { return what_.c_str(); }

    QString code;
    QString message;

private:
    std::string what_;
};
