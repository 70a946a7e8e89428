// File errors reported to the user in the platform's German texts.
#pragma once

#include <stdexcept>
#include <string>

namespace ravix {

enum class IoKind {
    NotFound,        // "Datei nicht gefunden"
    InvalidName,     // "Ungültiger Dateiname"
    TooManyOpen,     // "Zu viele geöffnete Dateien"
    AccessDenied,    // "Dateizugriff verweigert"
    ReadPastEnd,     // "Versuch hinter dem Dateiende zu lesen"
    DiskFull,        // "Zu wenig Speicherplatz"
    Other,           // "E/A-Fehler %d"
};

class IoError : public std::runtime_error {
public:
    IoError(IoKind kind, int code);
    IoKind kind() const { return kind_; }
    int code() const { return code_; }

private:
    IoKind kind_;
    int code_;
};

// The error's text without a trailing full stop.
std::string IoErrorText(IoKind kind, int code);
// Maps an errno value to an IoError.
IoError IoErrorFromErrno(int err);
// The same for a failed write: the system shows creating a file over a
// folder as refused access.
IoError IoErrorFromWriteErrno(int err);
// The text of the application's error box: the description, followed by a
// full stop when its last character sorts after one (a letter or digit).
std::string ErrorBoxText(const std::string& description);

// The list-index error of a catalogue lookup beyond the table.
class ListIndexError : public std::runtime_error {
public:
    explicit ListIndexError(long long index);
    long long index() const { return index_; }

private:
    long long index_;
};

}  // namespace ravix
