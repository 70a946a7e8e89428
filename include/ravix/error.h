// The one exception the library throws: every failure, with the message a
// user is told, on one line in English ("in.png: the file does not exist").
#pragma once

#include <stdexcept>
#include <string>

#include "ravix/export.h"

namespace ravix::api {

class RAVIX_API Error : public std::runtime_error {
public:
    // What failed: a value the caller gave (an unknown filter, a count, a
    // size or a region out of range, a kind that cannot hold the picture), a
    // file or a picture's bytes that cannot be read or written, or memory.
    enum class Kind { Value, File, Memory };

    explicit Error(const std::string& message, Kind kind = Kind::Value, int systemError = 0);
    ~Error() override;

    Kind kind() const noexcept;
    // For a File error from the system's calls its errno (ENOENT, EACCES,
    // ENOSPC, ...), else 0.
    int systemError() const noexcept;

private:
    Kind kind_;
    int systemError_;
};

// The system's English description of an errno value, whatever the locale,
// as the library's messages give it: ENOSPC gives "No space left on device".
RAVIX_API std::string SystemErrorText(int err);

}  // namespace ravix::api
