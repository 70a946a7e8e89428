// What is wrong with a picture file, in the program's words; the caller
// names the file.
#pragma once

#include <stdexcept>

namespace ravix {

class PictureFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ravix
