// ravix-cli: the workbench's filters and views without a window.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "runner/catalogue.h"

namespace {

using namespace ravix;

int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  ravix-cli list\n"
                 "  ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]...\n"
                 "  ravix-cli render INPUT [--palette PAL] --display OUT --graph OUT [--line X1 Y1 X2 Y2]\n");
    return 2;
}

int List() {
    for (unsigned i = 0; i < kFilterCount; ++i) {
        const FilterInfo& f = CatalogueEntry(i);
        std::printf("%u\t%s\t%s\t%s\n", i, f.listName, f.category ? f.category : "-", f.treeText ? f.treeText : "-");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "list" && argc == 2) return List();
        if (cmd == "run") return cli::CmdRun(argc - 2, argv + 2);
        if (cmd == "render") return cli::CmdRender(argc - 2, argv + 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ravix-cli: %s\n", e.what());
        return 1;
    }
    return Usage();
}
