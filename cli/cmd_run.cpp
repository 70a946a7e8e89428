#include <cstdio>

#include "cli/commands.h"

namespace ravix::cli {

// NOT YET IMPLEMENTED
int CmdRun(int, char**) {
    std::fprintf(stderr, "ravix-cli: run is not available yet\n");
    return 2;
}

}  // namespace ravix::cli
