#pragma once
// Web addresses taken from the clipboard or from a server's records. Only http and https
// with a host count: a launcher or a network GET given "file:", "data:" or
// "javascript:" would read local files or run script.

#include <QString>

#include <optional>

// The trimmed text when it is a web address of at most 512 characters, else none.
std::optional<QString> webUrlFromText(const QString& text);
// The system clipboard's plain text when it is such an address; none on any failure.
std::optional<QString> clipboardUrl();
// Whether an address from outside may be opened or fetched: http or https with a host.
bool isOpenableWebUrl(const QString& address);
