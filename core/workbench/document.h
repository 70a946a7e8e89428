// The open document: the picture as loaded and as the filters left it, the
// script, the filter history the window lists, the undo steps, the file it
// came from and what was last saved. No view and no window state.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "core/engine/steps.h"
#include "core/engine/script.h"
#include "core/picture/picture.h"
#include "core/workbench/history_model.h"
#include "core/workbench/spill_file.h"
#include "core/workbench/undo_history.h"

namespace ravix {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;  // 64000

constexpr int kScriptCapacity = static_cast<int>(kMaxScriptSteps);

// What the last calculation ran: one filter some times, or the script.
enum class RunKind : std::uint8_t { Filter, Script };

// The flag through which Abort reaches the runner is here too, and the pass
// buffers, so that passes over a large picture allocate nothing.
struct Document {
    Picture LoadedPicture = Picture(kWidth, kHeight);
    Picture CurrentPicture = Picture(kWidth, kHeight);
    bool PictureLoaded = false;
    std::atomic<bool> AbortRequested{false};
    RunKind LastRun = RunKind::Filter;
    // The passes (a filter run) or steps (a script run) the last calculation
    // ran, written by its worker before it reports its end.
    std::atomic<long long> PassesDone{0};
    // Where the last calculation ran: the selection when it started, or
    // the whole picture.
    std::optional<Region> RunRegion;
    std::uint16_t ScriptSteps[kScriptCapacity] = {};
    std::uint16_t ScriptLength = 0;
    HistoryModel History;
    UndoHistory Undo;
    PassBuffers Buffers;

    // The file last loaded (UTF-8); the file the picture is named after now
    // (the one loaded, or saved last); the file and type ("*.tif") a plain
    // save writes to, empty until the picture is saved.
    std::string LoadedFile;
    std::string PictureFile;
    std::string SavedPath;
    std::string SavedPattern;
    // The picture as last loaded or saved.
    ParkedPicture CleanPicture;

    // The picture differs from what was last loaded or saved.
    bool HasUnsavedChanges() const { return PictureLoaded && !CleanPicture.Equals(CurrentPicture); }
    // Loaded from `path` (empty: the loaded picture shown again after a
    // failed load): nothing is unsaved, and nothing saved yet.
    void MarkLoaded(const std::string& path) {
        CleanPicture.Take(CurrentPicture);
        NameLoaded(path);
    }
    // The names half of MarkLoaded, for a loader that took CleanPicture itself.
    void NameLoaded(const std::string& path) {
        if (!path.empty()) LoadedFile = path;
        PictureFile = LoadedFile;
        SavedPath.clear();
        SavedPattern.clear();
    }
    // Written to `path` as type `pattern`: that is the picture's file now.
    void MarkSaved(const std::string& path, const std::string& pattern) {
        CleanPicture.Take(CurrentPicture);
        NameSaved(path, pattern);
    }
    // The names half of MarkSaved, for a saver that took CleanPicture itself
    // (a large picture's copy is written on the saver's thread).
    void NameSaved(const std::string& path, const std::string& pattern) {
        PictureFile = SavedPath = path;
        SavedPattern = pattern;
    }
};

// Runs one pass of the filter; RegionGrow and anything past the rows run nothing.
void DispatchFilter(Document& document, unsigned index);

}  // namespace ravix
