// ravix-cli: the workbench's filters and views without a window.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/catalogue.h"
#include "workspace/io_error.h"
#include "workspace/workspace.h"

namespace {

using namespace ravix;

int Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  ravix-cli list\n"
                 "  ravix-cli render INPUT [--palette PAL] --display OUT --graph OUT\n");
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
    std::string cmd = argv[1];
    try {
        if (cmd == "list") return List();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ravix-cli: %s\n", e.what());
        return 1;
    }
    return Usage();
}
