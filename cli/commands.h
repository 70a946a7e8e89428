// The commands of ravix-cli. Each adds itself to the program: its options,
// its usage line and the work it does once the command line is parsed.
#pragma once

namespace CLI {
class App;
}

namespace ravix::cli {

void AddListCommand(CLI::App& app);      // cmd_list.cpp
void AddDescribeCommand(CLI::App& app);  // cmd_list.cpp
void AddRunCommand(CLI::App& app);     // cmd_run.cpp
void AddBatchCommand(CLI::App& app);   // cmd_batch.cpp
void AddRenderCommand(CLI::App& app);  // cmd_render.cpp
void AddMeasureCommands(CLI::App& app);  // cmd_measure.cpp: info, histogram, profile

}  // namespace ravix::cli
