// Why reading or writing a file failed, in two voices: the English reasons
// that the command line and Python print after the file's name ("x.png: the
// file does not exist", one line), and the platform's German texts that the
// workbench's error box shows.
#pragma once

#include <stdexcept>
#include <string>

namespace ravix {

// The kinds of the workbench's error box.
enum class IoKind {
    NotFound,        // "Datei nicht gefunden"
    InvalidName,     // "Ungültiger Dateiname"
    TooManyOpen,     // "Zu viele geöffnete Dateien"
    AccessDenied,    // "Dateizugriff verweigert"
    ReadPastEnd,     // "Versuch hinter dem Dateiende zu lesen"
    DiskFull,        // "Zu wenig Speicherplatz"
    Other,           // "E/A-Fehler %d"
};

enum class FileAction { Read, Write };

// What the file should have been, for the words "it is a folder, not a
// picture file".
enum class FileRole { Picture, Script, Palette };

// --- the English reasons, without the file's name ---------------------------
//
// reading (errno of the failed open or read):
//   ENOENT                 the file does not exist
//   ENOTDIR                a folder in the path is a file
//   EACCES, EPERM          the file may not be read (permission denied)
//   a folder (EISDIR)      it is a folder, not a ROLE file
//   a device               it is a device, not a ROLE file
//   a pipe or socket       it is a pipe or socket, not a ROLE file
//   ELOOP                  the path is a loop of symbolic links
//   ENAMETOOLONG           the name is too long
//   EMFILE, ENFILE         too many files are open
//   0 (ended too early)    the file is cut short
//   any other              the file cannot be read (SYSTEM'S DESCRIPTION)
// writing:
//   any                    cannot write: SYSTEM'S DESCRIPTION
// The system's description is its English one whatever the locale
// ("No space left on device").

// For a failed open or read. EACCES, which OpenRegularForReading also gives
// for what is not a regular file, and EISDIR look at `path` to say what it is.
std::string ReadFailureReason(const std::string& path, int err, FileRole role);
// What `path` is when it is there but not a regular file ("it is a folder,
// not a script file"); empty when it is a regular file or cannot be looked at.
std::string NotAFileReason(const std::string& path, FileRole role);
std::string WriteFailureReason(int err);
// The system's English description of an errno value.
std::string SystemErrorText(int err);
// The folder beside a streamed output (named `output`) where rows kept for
// a later sweep go could not take them.
std::string KeptRowsFailureReason(const std::string& output, int err);

class IoError : public std::runtime_error {
public:
    // `err` is the errno value, 0 for a file that ends before the bytes to
    // be read. what() is the English reason (see ReadFailureReason, which
    // says more where the path is known); BoxText() the error box's text.
    IoError(IoKind kind, int code, int err = 0, FileAction action = FileAction::Read);
    IoKind kind() const { return kind_; }
    int code() const { return code_; }
    int err() const { return err_; }
    FileAction action() const { return action_; }
    std::string BoxText() const;

private:
    IoKind kind_;
    int code_;
    int err_;
    FileAction action_;
};

// The English reason of `e` for the file it happened on.
std::string FailureReason(const IoError& e, const std::string& path, FileRole role);

// The error box's text (without a trailing full stop).
std::string IoErrorText(IoKind kind, int code);
// Maps an errno value to an IoError.
IoError IoErrorFromErrno(int err);
// The same for a failed write: the system shows creating a file over a
// folder as refused access.
IoError IoErrorFromWriteErrno(int err);
// The text of the application's error box: the description, followed by a
// full stop when its last character sorts after one (a letter or digit).
std::string ErrorBoxText(const std::string& description);
// What the box says of a failure: the German text of an IoError or a
// ListIndexError, else what(); ErrorBoxText adds the full stop.
std::string BoxTextOf(const std::exception& e);
std::string ErrorBoxText(const std::exception& e);

// The list-index error of a catalogue lookup beyond the table. what() is
// English; BoxText() the error box's German text.
class ListIndexError : public std::runtime_error {
public:
    explicit ListIndexError(long long index);
    long long index() const { return index_; }
    std::string BoxText() const;

private:
    long long index_;
};

}  // namespace ravix
