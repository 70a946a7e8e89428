// What is wrong with a picture file, in the program's words; the caller
// names the file.
#pragma once

#include <stdexcept>
#include <string>

namespace ravix {

class PictureFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be opened; `err` is the errno value.
class PictureOpenError : public PictureFormatError {
public:
    PictureOpenError(const std::string& why, int err) : PictureFormatError(why), err_(err) {}
    int err() const { return err_; }

private:
    int err_;
};

}  // namespace ravix
