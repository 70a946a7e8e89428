#include "core/files/io_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ravix {
namespace {

const char* RoleName(FileRole role) {
    switch (role) {
        case FileRole::Picture: return "picture";
        case FileRole::Script: return "script";
        case FileRole::Palette: return "palette";
    }
    return "picture";
}

}  // namespace

// strerror follows LC_MESSAGES; the messages are English whatever it says.
std::string SystemErrorText(int err) {
    if (const char* text = ::strerrordesc_np(err)) return text;
    return "error " + std::to_string(err);
}

std::string NotAFileReason(const std::string& path, FileRole role) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const std::string notA = std::string(", not a ") + RoleName(role) + " file";
    if (S_ISDIR(st.st_mode)) return "it is a folder" + notA;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device" + notA;
    return "it is a pipe or socket" + notA;
}

std::string ReadFailureReason(const std::string& path, int err, FileRole role) {
    switch (err) {
        case 0: return "the file is cut short";
        case ENOENT: return "the file does not exist";
        case ENOTDIR: return "a folder in the path is a file";
        case EACCES:
        case EPERM:
        case EISDIR:
            if (std::string what = NotAFileReason(path, role); !what.empty()) return what;
            if (err == EISDIR) return std::string("it is a folder, not a ") + RoleName(role) + " file";
            return "the file may not be read (permission denied)";
        case ELOOP: return "the path is a loop of symbolic links";
        case ENAMETOOLONG: return "the name is too long";
        case EMFILE:
        case ENFILE: return "too many files are open";
        default: return "the file cannot be read (" + SystemErrorText(err) + ")";
    }
}

std::string WriteFailureReason(int err) { return "cannot write: " + SystemErrorText(err); }

std::string KeptRowsFailureReason(const std::string& output, int err) {
    return "cannot write the rows kept for a later sweep of " + output + ": " + SystemErrorText(err);
}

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

IoError::IoError(IoKind kind, int code, int err, FileAction action)
    : std::runtime_error(action == FileAction::Write ? WriteFailureReason(err)
                                                      : ReadFailureReason(std::string(), err, FileRole::Picture)),
      kind_(kind),
      code_(code),
      err_(err),
      action_(action) {}

std::string IoError::BoxText() const { return IoErrorText(kind_, code_); }

std::string FailureReason(const IoError& e, const std::string& path, FileRole role) {
    return e.action() == FileAction::Write ? WriteFailureReason(e.err()) : ReadFailureReason(path, e.err(), role);
}

namespace {

IoError BoxErrorFromErrno(int err, int boxErr, FileAction action) {
    switch (boxErr) {
        case ENOENT:
        case ENOTDIR: return IoError(IoKind::NotFound, 2, err, action);
        case EACCES:
        case EPERM:
        case EROFS: return IoError(IoKind::AccessDenied, 5, err, action);
        case EMFILE:
        case ENFILE: return IoError(IoKind::TooManyOpen, 4, err, action);
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return IoError(IoKind::InvalidName, 123, err, action);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return IoError(IoKind::DiskFull, 101, err, action);
        default: return IoError(IoKind::Other, boxErr, err, action);
    }
}

}  // namespace

IoError IoErrorFromErrno(int err) { return BoxErrorFromErrno(err, err, FileAction::Read); }

IoError IoErrorFromWriteErrno(int err) {
    return BoxErrorFromErrno(err, err == EISDIR ? EACCES : err, FileAction::Write);
}

std::string ErrorBoxText(const std::string& description) {
    // The cast keeps UTF-8 bytes above 127 from comparing as negative where char is signed. A
    // final ")" sorts before ".", so the ListIndexError text gets no full stop.
    if (!description.empty() && static_cast<unsigned char>(description.back()) > '.') return description + ".";
    return description;
}

std::string BoxTextOf(const std::exception& e) {
    if (const auto* io = dynamic_cast<const IoError*>(&e)) return io->BoxText();
    if (const auto* index = dynamic_cast<const ListIndexError*>(&e)) return index->BoxText();
    return e.what();
}

std::string ErrorBoxText(const std::exception& e) { return ErrorBoxText(BoxTextOf(e)); }

ListIndexError::ListIndexError(long long index)
    : std::runtime_error("filter " + std::to_string(index) + " is not in the catalogue"), index_(index) {}

std::string ListIndexError::BoxText() const {
    return "Der Index der Liste überschreitet das Maximum (" + std::to_string(index_) + ")";
}

}  // namespace ravix
