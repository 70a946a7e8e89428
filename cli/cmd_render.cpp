#include <cstdio>

#include "cli/commands.h"

namespace ravix::cli {

// NOT YET IMPLEMENTED
int CmdRender(int, char**) {
    std::fprintf(stderr, "ravix-cli: render is not available yet\n");
    return 2;
}

}  // namespace ravix::cli
