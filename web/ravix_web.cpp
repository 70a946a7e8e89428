// The page's entry points into the core (called from web/site/worker.js).
// One picture at a time, as the workbench holds it; a run goes one pass per
// call, so the worker can report progress and take an Abort between passes.
// Pictures and scripts arrive as files in the module's memory file system,
// so they are read by the same code and words as on the desktop.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/script.h"
#include "core/engine/steps.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/filters/filter_rows.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"

using namespace ravix;

namespace {

std::string gText;  // the last text handed to the page
std::vector<std::uint8_t> gBytes;
PassBuffers gBuffers;

void Json(std::string& out, const char* s) {
    out += '"';
    for (const char* p = s ? s : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c < 0x20) out += ' ';
        else out += static_cast<char>(c);
    }
    out += '"';
}

const char* Text(std::string s) {
    gText = std::move(s);
    return gText.c_str();
}

Workspace& Ws() { return TheWorkspace(); }

// The views of the current picture, as the window draws them after a pass.
void Render() {
    Workspace& ws = Ws();
    ConvertPicture(ws, ws.CurrentPicture);
    ComputeHistogram(ws, ws.CurrentPicture);
}

}  // namespace

extern "C" {

// Every filter row as JSON: index, list name, category, tree text, summary,
// what it reads, description.
EMSCRIPTEN_KEEPALIVE const char* rv_filters() {
    std::string out = "[";
    for (const FilterRow& row : RowTable()) {
        if (out.size() > 1) out += ',';
        out += "{\"index\":" + std::to_string(row.index);
        const std::pair<const char*, const char*> texts[] = {
            {"name", row.listName}, {"category", row.category}, {"tree", row.treeText},
            {"summary", row.summary}, {"reads", row.reads}, {"description", row.description}};
        for (const auto& [key, text] : texts) {
            out += std::string(",\"") + key + "\":";
            Json(out, text);
        }
        out += ",\"runs\":";
        out += row.reference ? "true" : "false";
        out += '}';
    }
    return Text(out + "]");
}

// The grey palette from a .PAL file; an empty text or the reason.
EMSCRIPTEN_KEEPALIVE const char* rv_palette(const char* path) {
    Workspace& ws = Ws();
    InitWorkspaceForWindow(ws);
    try {
        LoadGreyLut(ws, path);
    } catch (const std::exception& e) {
        return Text(e.what());
    }
    return Text("");
}

// Opens the picture file at `path` as the workbench opens it; an empty text
// or the message the workbench shows.
EMSCRIPTEN_KEEPALIVE const char* rv_open(const char* path) {
    PictureOrMessage read = ReadPictureForUser(path);
    if (!read.picture) return Text(read.message);
    Workspace& ws = Ws();
    ws.LoadedPicture = std::move(*read.picture);
    ws.PictureLoaded = true;
    ResetPicture(ws);
    return Text("");
}

// A picture the page decoded itself (PNG, GIF) or through the browser:
// width x height grey levels at `levels`; an empty text or the refusal of
// its size, as for any other picture.
EMSCRIPTEN_KEEPALIVE const char* rv_open_levels(int width, int height, const std::uint8_t* levels) {
    if (auto problem = PictureSizeProblem(width, height)) return Text(*problem);
    Workspace& ws = Ws();
    ws.LoadedPicture = Picture(width, height);
    std::memcpy(ws.LoadedPicture.data(), levels, ws.LoadedPicture.size());
    ws.PictureLoaded = true;
    ResetPicture(ws);
    return Text("");
}

EMSCRIPTEN_KEEPALIVE int rv_width() { return Ws().CurrentPicture.width(); }
EMSCRIPTEN_KEEPALIVE int rv_height() { return Ws().CurrentPicture.height(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* rv_levels() { return Ws().CurrentPicture.data(); }

// Puts back levels kept by the page (undo), and draws them.
EMSCRIPTEN_KEEPALIVE void rv_set_levels(int width, int height, const std::uint8_t* levels) {
    Workspace& ws = Ws();
    if (ws.CurrentPicture.width() != width || ws.CurrentPicture.height() != height)
        ws.CurrentPicture = Picture(width, height);
    std::memcpy(ws.CurrentPicture.data(), levels, ws.CurrentPicture.size());
    Render();
}

// `passes` passes of one filter over the current picture (the page calls
// this with 1 and loops); the views are drawn when `render` is set.
EMSCRIPTEN_KEEPALIVE const char* rv_run(unsigned filter, int passes, int render) {
    try {
        const Step step{filter, passes};
        RunSteps(Ws().CurrentPicture, {&step, 1}, gBuffers);
        if (render) Render();
    } catch (const std::exception& e) {
        return Text(e.what());
    }
    return Text("");
}

EMSCRIPTEN_KEEPALIVE void rv_render() { Render(); }

// The views: the picture through the palette (DisplayWidth x DisplayHeight
// RGB555) and the graph (kGraphWidth x kGraphHeight RGB555).
EMSCRIPTEN_KEEPALIVE const std::uint16_t* rv_display() { return Ws().DisplayFrame.data(); }
EMSCRIPTEN_KEEPALIVE int rv_display_width() { return Ws().DisplayWidth; }
EMSCRIPTEN_KEEPALIVE int rv_display_height() { return Ws().DisplayHeight; }
EMSCRIPTEN_KEEPALIVE const std::uint16_t* rv_graph() { return Ws().GraphFrame; }
EMSCRIPTEN_KEEPALIVE int rv_graph_width() { return kGraphWidth; }
EMSCRIPTEN_KEEPALIVE int rv_graph_height() { return kGraphHeight; }
EMSCRIPTEN_KEEPALIVE const std::int32_t* rv_histogram() { return Ws().HistogramCounts; }

// The brightness run along a line between two picture points, drawn as the
// window's line tool draws it: the line over the picture view and the run
// in the graph view.
EMSCRIPTEN_KEEPALIVE void rv_line(int x1, int y1, int x2, int y2) {
    Workspace& ws = Ws();
    Render();
    if (ws.CurrentPicture.width() == kWidth && ws.CurrentPicture.height() == kHeight) {
        const int left = kPictureViewRect.Left, top = kPictureViewRect.Top;
        LineToolMouseDown(ws, MouseButton::Left, x1 + left, y1 + top);
        LineToolMouseUp(ws, MouseButton::Left, x2 + left, y2 + top);
    } else {
        PlotBrightnessRun(ws, ws.CurrentPicture, x1, y1, x2, y2);
    }
}

// The current picture as a file of the kind `path` names (.pgm, .png, or
// a classic kind); the bytes at rv_bytes(), or -1 with the reason in rv_error_text().
EMSCRIPTEN_KEEPALIVE int rv_encode(const char* path) {
    try {
        gBytes = EncodePicture(Ws().CurrentPicture, OutputKindOf(path));
    } catch (const std::exception& e) {
        Text(e.what());
        return -1;
    }
    return static_cast<int>(gBytes.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* rv_bytes() { return gBytes.data(); }
EMSCRIPTEN_KEEPALIVE const char* rv_error_text() { return gText.c_str(); }

// The steps of the .OMS file at `path` as comma-separated indices, or
// "!" and the reason.
EMSCRIPTEN_KEEPALIVE const char* rv_read_script(const char* path) {
    try {
        std::string out;
        for (std::uint16_t s : ReadScriptSteps(path)) out += (out.empty() ? "" : ",") + std::to_string(s);
        return Text(out);
    } catch (const std::exception& e) {
        return Text(std::string("!") + e.what());
    }
}

// Writes `count` steps as an .OMS file at `path`; an empty text or the reason.
EMSCRIPTEN_KEEPALIVE const char* rv_write_script(const char* path, const std::uint16_t* steps, int count) {
    try {
        WriteScriptSteps(path, {steps, static_cast<std::size_t>(count)});
    } catch (const std::exception& e) {
        return Text(e.what());
    }
    return Text("");
}

EMSCRIPTEN_KEEPALIVE int rv_threads() { return ThreadCount(); }

}  // extern "C"
