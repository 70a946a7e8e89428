// The one exception the library throws: every failure, with the message a
// user is told, on one line in English ("in.png: the file does not exist").
#pragma once

#include <stdexcept>
#include <string>

#include "ravix/export.h"

namespace ravix::api {

class RAVIX_API Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    ~Error() override;
};

}  // namespace ravix::api
