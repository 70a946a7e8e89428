// The page's entry points into the library (called from web/site/worker.js).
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

#include "ravix/ravix.h"

namespace api = ravix::api;

namespace {

std::string gText;  // the last text handed to the page
std::vector<std::uint8_t> gBytes;
api::Picture gPicture;  // the current picture

// Made on first use, after every static of the library is.
api::View& TheView() {
    static api::View view;
    return view;
}

void Json(std::string& out, const std::string& s) {
    out += '"';
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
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

// The library's message without the file's name, which the page knows.
std::string Reason(const std::exception& e, const std::string& path) {
    const std::string what = e.what(), named = path + ": ";
    return what.starts_with(named) ? what.substr(named.size()) : what;
}

// The views of the current picture, as the window draws them after a pass.
void Render() {
    if (!gPicture.empty()) TheView().Show(gPicture);
}

}  // namespace

extern "C" {

// Every filter row as JSON: index, list name, category, tree text, summary,
// what it reads, description.
EMSCRIPTEN_KEEPALIVE const char* rv_filters() {
    std::string out = "[";
    for (const api::Filter& f : api::Filters()) {
        if (out.size() > 1) out += ',';
        out += "{\"index\":" + std::to_string(f.index);
        const std::pair<const char*, const std::string&> texts[] = {
            {"name", f.listName}, {"category", f.category}, {"tree", f.treeText},
            {"summary", f.summary}, {"reads", f.reads}, {"description", f.description}};
        for (const auto& [key, text] : texts) {
            out += std::string(",\"") + key + "\":";
            Json(out, text);
        }
        out += ",\"runs\":";
        out += f.runs ? "true" : "false";
        out += '}';
    }
    return Text(out + "]");
}

// The grey palette from a .PAL file; an empty text or the reason.
EMSCRIPTEN_KEEPALIVE const char* rv_palette(const char* path) {
    try {
        TheView().LoadPalette(path);
    } catch (const std::exception& e) {
        return Text(Reason(e, path));
    }
    return Text("");
}

// Opens the picture file at `path` as the workbench opens it; an empty text
// or the message the workbench shows.
EMSCRIPTEN_KEEPALIVE const char* rv_open(const char* path) {
    try {
        gPicture = api::ReadPicture(path);
        Render();
    } catch (const std::exception& e) {
        return Text(Reason(e, path));
    }
    return Text("");
}

// A picture the page decoded itself (PNG, GIF) or through the browser:
// width x height grey levels at `levels`; an empty text or the refusal of
// its size, as for any other picture.
EMSCRIPTEN_KEEPALIVE const char* rv_open_levels(int width, int height, const std::uint8_t* levels) {
    if (auto problem = api::Picture::SizeProblem(width, height)) return Text(*problem);
    try {
        gPicture = api::Picture(width, height, levels);
        Render();
    } catch (const std::exception& e) {
        return Text(e.what());
    }
    return Text("");
}

EMSCRIPTEN_KEEPALIVE int rv_width() { return gPicture.width(); }
EMSCRIPTEN_KEEPALIVE int rv_height() { return gPicture.height(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* rv_levels() { return gPicture.levels(); }

// Puts back levels kept by the page (undo), and draws them.
EMSCRIPTEN_KEEPALIVE void rv_set_levels(int width, int height, const std::uint8_t* levels) {
    if (gPicture.width() != width || gPicture.height() != height) gPicture = api::Picture(width, height);
    std::memcpy(gPicture.levels(), levels, gPicture.size());
    Render();
}

// `passes` passes of one filter over the current picture (the page calls
// this with 1 and loops); the views are drawn when `render` is set.
EMSCRIPTEN_KEEPALIVE const char* rv_run(unsigned filter, int passes, int render) {
    try {
        api::Apply(gPicture, filter, passes);
        if (render) Render();
    } catch (const std::exception& e) {
        return Text(e.what());
    }
    return Text("");
}

EMSCRIPTEN_KEEPALIVE void rv_render() { Render(); }

// The views: the picture through the palette (DisplayWidth x DisplayHeight
// RGB555) and the graph (kGraphWidth x kGraphHeight RGB555).
EMSCRIPTEN_KEEPALIVE const std::uint16_t* rv_display() { return TheView().display(); }
EMSCRIPTEN_KEEPALIVE int rv_display_width() { return TheView().displayWidth(); }
EMSCRIPTEN_KEEPALIVE int rv_display_height() { return TheView().displayHeight(); }
EMSCRIPTEN_KEEPALIVE const std::uint16_t* rv_graph() { return TheView().graph(); }
EMSCRIPTEN_KEEPALIVE int rv_graph_width() { return api::View::kGraphWidth; }
EMSCRIPTEN_KEEPALIVE int rv_graph_height() { return api::View::kGraphHeight; }
EMSCRIPTEN_KEEPALIVE const std::int32_t* rv_histogram() { return TheView().histogram(); }

// The brightness run along a line between two picture points, drawn as the
// window's line tool draws it: the line over the picture view and the run
// in the graph view.
EMSCRIPTEN_KEEPALIVE void rv_line(int x1, int y1, int x2, int y2) {
    if (gPicture.empty()) return;
    TheView().Show(gPicture);
    TheView().DrawLine(x1, y1, x2, y2);
}

// The current picture as a file of the kind `path` names (.pgm, .png, or
// a classic kind); the bytes at rv_bytes(), or -1 with the reason in rv_error_text().
EMSCRIPTEN_KEEPALIVE int rv_encode(const char* path) {
    try {
        gBytes = api::EncodePicture(gPicture, api::WriteKindOf(path));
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
        for (const api::Step& s : api::ReadScript(path)) out += (out.empty() ? "" : ",") + std::to_string(s.filter);
        return Text(out);
    } catch (const std::exception& e) {
        return Text("!" + Reason(e, path));
    }
}

// Writes `count` steps as an .OMS file at `path`; an empty text or the reason.
EMSCRIPTEN_KEEPALIVE const char* rv_write_script(const char* path, const std::uint16_t* steps, int count) {
    try {
        std::vector<api::Step> script;
        for (int k = 0; k < count; ++k) script.push_back({steps[k], 1});
        api::WriteScript(path, script);
    } catch (const std::exception& e) {
        return Text(Reason(e, path));
    }
    return Text("");
}

EMSCRIPTEN_KEEPALIVE int rv_threads() { return api::ThreadLimit(); }

}  // extern "C"
