// The sub-commands of ravix-cli. Each takes the arguments after its name and
// returns the process exit status.
#pragma once

namespace ravix::cli {

int CmdRun(int argc, char** argv);     // cmd_run.cpp
int CmdRender(int argc, char** argv);  // cmd_render.cpp

}  // namespace ravix::cli
