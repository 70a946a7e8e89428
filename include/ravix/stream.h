// Running filters from one picture file into another in bands of rows, the
// picture never held whole: as ravix-cli run and batch stream a picture. The
// result is byte for byte that of reading the picture, RunScript and
// WritePicture, on any number of threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ravix/export.h"
#include "ravix/files.h"
#include "ravix/picture.h"
#include "ravix/run.h"

namespace ravix::api {

// A quarter of the machine's memory: what ravix-cli lets a picture take in
// memory unless told otherwise.
RAVIX_API long long DefaultMemory();

// Whether a picture of this size is held in memory within `memory` bytes:
// it is within a picture's limits (Picture) and takes at most `memory` at
// three bytes a pixel (the picture, the copy a pass reads, a pass's working
// pictures).
RAVIX_API bool FitsInMemory(long long width, long long height, long long memory);

// Whether a run of `steps` from the file `input` opens into `output` is
// streamed, as ravix-cli chooses: the output's name is of a kind written by
// rows (PGM, TIFF, PNG, raw), and either the picture does not fit `memory` bytes
// or, whatever its size, the steps hold no whole-picture filter (KesAlg,
// Threshold, Kontrast++: their statistics would take a sweep more over the
// input), `region` is none or the whole picture and a TIFF goes to a file
// (not into a FIFO or a device: its header is completed last). Otherwise the run
// belongs in memory (ReadPicture, RunScript, WritePicture).
RAVIX_API bool StreamsRun(const RowReader& input, const std::string& output, const std::vector<Step>& steps,
                          const std::optional<Region>& region, long long memory);

// Whether StreamRun writes a file of this name, told by the name alone: PGM,
// TIFF, raw levels, and PNG where the formats module writes PNG by rows.
RAVIX_API bool WritesByRows(const std::string& path);

struct StreamOptions {
    // Threads the passes may use, as RunOptions says.
    int threads = 0;
    // As RunOptions says; the region and the rows the steps reach around it
    // are held in memory.
    std::optional<Region> region;
    // Called before each band of rows is read, from the input or from the
    // rows kept for a later sweep, with the rows written to the output so
    // far and the picture's height; false stops the run.
    std::function<bool(long long written, long long rows)> progress;
    // The output reaches the disk before it replaces the old one.
    bool flush = true;
    // Temporary files that ended processes left beside the output are
    // removed first.
    bool removeLeftovers = false;
    // Called with the complete temporary file's path just before it
    // replaces the output.
    std::function<void(const std::string& temporary)> beforeReplace;
};

// Every step over the rows of `input`, from its first row, into the file
// `output`, of the kind its name says (PGM, TIFF, PNG or raw). A whole-picture
// filter after local ones keeps its input in temporary files beside the
// output (up to two, each the picture's size) rather than compute it again.
// The output is replaced only once complete: false when progress stopped
// the run, the output then as it was. Throws Error naming the file that
// failed: the input, the output, or the folder of the kept rows.
RAVIX_API bool StreamRun(RowReader& input, const std::string& output, const std::vector<Step>& steps,
                         const StreamOptions& options = {});

}  // namespace ravix::api
