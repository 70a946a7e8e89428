/*
 * Turns errno values into exceptions with German texts: the value picks an IoKind and a code, and
 * the IoError constructor builds its message from the two.
 */
#include "core/files/io_error.h"

#include <cerrno>
#include <cstdio>

namespace ravix {

std::string IoErrorText(IoKind kind, int code) {
    switch (kind) {
        case IoKind::NotFound: return "Datei nicht gefunden";
        case IoKind::InvalidName: return "Ungültiger Dateiname";
        case IoKind::TooManyOpen: return "Zu viele geöffnete Dateien";
        case IoKind::AccessDenied: return "Dateizugriff verweigert";
        case IoKind::ReadPastEnd: return "Versuch hinter dem Dateiende zu lesen";
        case IoKind::DiskFull: return "Zu wenig Speicherplatz";
        case IoKind::Other: break;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "E/A-Fehler %d", code);
    return buf;
}

IoError::IoError(IoKind kind, int code) : std::runtime_error(IoErrorText(kind, code)), kind_(kind), code_(code) {}

IoError IoErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return IoError(IoKind::NotFound, 2);
        case EACCES:
        case EPERM:
        case EROFS: return IoError(IoKind::AccessDenied, 5);
        case EMFILE:
        case ENFILE: return IoError(IoKind::TooManyOpen, 4);
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return IoError(IoKind::InvalidName, 123);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return IoError(IoKind::DiskFull, 101);
        // Only here does the code reach the text, as the errno value itself: EIO, 5 on Linux,
        // reads "E/A-Fehler 5".
        default: return IoError(IoKind::Other, err);
    }
}

// Left as it is, EISDIR would fall to the default case and show as a bare number.
IoError IoErrorFromWriteErrno(int err) { return IoErrorFromErrno(err == EISDIR ? EACCES : err); }

std::string ErrorBoxText(const std::string& description) {
    // The cast keeps UTF-8 bytes above 127 from comparing as negative where char is signed. A
    // final ")" sorts before ".", so the ListIndexError text gets no full stop.
    if (!description.empty() && static_cast<unsigned char>(description.back()) > '.') return description + ".";
    return description;
}

ListIndexError::ListIndexError(long long index)
    : std::runtime_error("Der Index der Liste überschreitet das Maximum (" + std::to_string(index) + ")"),
      index_(index) {}

}  // namespace ravix
