// ravix-cli render: the picture view and the graph view as the workbench
// shows them after loading a picture, optionally with a brightness-run line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/image_out.h"
#include "workspace/io_error.h"
#include "workspace/line_tool.h"
#include "workspace/loader.h"
#include "workspace/picture_formats.h"
#include "workspace/workspace.h"

namespace ravix::cli {
namespace {

struct RenderArgs {
    std::string input;
    std::string palette = "GRAY2.PAL";
    std::string display;
    std::string graph;
    bool line = false;
    int lineCoords[4] = {};
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "ravix-cli render: %s\n", text.c_str());
    return 1;
}

// Mouse positions arrive as signed 16-bit client coordinates, so a line end
// further off than that cannot come from the window either.
bool ParseCoord(const char* text, int& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < -32768 || v > 32767) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns an empty string on success, else what was wrong.
std::string ParseArgs(int argc, char** argv, RenderArgs& a) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& to) {
            if (i + 1 >= argc) return false;
            to = argv[++i];
            return true;
        };
        if (arg == "--palette") {
            if (!value(a.palette)) return "--palette needs a file name";
        } else if (arg == "--display") {
            if (!value(a.display)) return "--display needs a file name";
        } else if (arg == "--graph") {
            if (!value(a.graph)) return "--graph needs a file name";
        } else if (arg == "--line") {
            if (i + 4 >= argc) return "--line needs X1 Y1 X2 Y2";
            for (int& c : a.lineCoords)
                if (!ParseCoord(argv[++i], c)) return std::string("bad coordinate '") + argv[i] + "'";
            a.line = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (a.input.empty()) {
            a.input = arg;
        } else {
            return "more than one input file";
        }
    }
    if (a.input.empty()) return "no input file";
    if (a.display.empty() || a.graph.empty()) return "--display and --graph are required";
    return {};
}

// A frame as little-endian 16-bit values, or as RGB with each 5-bit channel
// spread over 8 bits.
struct FrameBytes {
    std::vector<std::uint8_t> bytes;
    bool png;
};

FrameBytes EncodeFrame(const Rgb555* frame, int width, int height, bool png) {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    FrameBytes out{{}, png};
    out.bytes.reserve(n * (png ? 3 : 2));
    for (std::size_t i = 0; i < n; ++i) {
        const Rgb555 p = frame[i];
        if (png) {
            for (int shift : {10, 5, 0}) {
                const int c = (p >> shift) & 31;
                out.bytes.push_back(static_cast<std::uint8_t>((c << 3) | (c >> 2)));
            }
        } else {
            out.bytes.push_back(static_cast<std::uint8_t>(p));
            out.bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        }
    }
    return out;
}

bool WriteFrame(const std::string& path, const FrameBytes& f, int width, int height) {
    if (!f.png) return WriteRaw(path, f.bytes.data(), f.bytes.size());
    const std::vector<std::uint8_t> png = EncodeRgbPng(width, height, f.bytes.data());
    return WriteRaw(path, png.data(), png.size());
}

}  // namespace

int CmdRender(int argc, char** argv) {
    RenderArgs a;
    if (std::string err = ParseArgs(argc, argv, a); !err.empty()) return Fail(err);

    Workspace& ws = TheWorkspace();
    InitWorkspaceForWindow(ws);
    try {
        LoadGreyLut(ws, a.palette.c_str());
    } catch (const IoError& e) {
        return Fail(a.palette + ": " + ErrorBoxText(e.what()));
    }
    try {
        const LoadOutcome outcome = LoadPictureFile(ws, a.input);
        if (outcome != LoadOutcome::Loaded) return Fail(a.input + ": " + MessageFor(outcome).text);
        // The frames written are the window's views of a 320 x 200 picture.
        if (ws.LoadedPicture.width() != kWidth || ws.LoadedPicture.height() != kHeight)
            return Fail(a.input + ": " + WrongSizeMessage(ws.LoadedPicture.width(), ws.LoadedPicture.height()));
    } catch (const IoError& e) {
        return Fail(a.input + ": " + ErrorBoxText(e.what()));
    }
    ResetPicture(ws);

    if (a.line) {
        // A drag as the window would see it: press at the start, release at the end.
        const int left = kPictureViewRect.Left, top = kPictureViewRect.Top;
        LineToolMouseDown(ws, MouseButton::Left, a.lineCoords[0] + left, a.lineCoords[1] + top);
        LineToolMouseUp(ws, MouseButton::Left, a.lineCoords[2] + left, a.lineCoords[3] + top);
    }

    const FrameBytes display =
        EncodeFrame(ws.DisplayFrame.data(), kDisplayWidth, kDisplayHeight, HasExtension(a.display, ".png"));
    const FrameBytes graph = EncodeFrame(ws.GraphFrame, kGraphWidth, kGraphHeight, HasExtension(a.graph, ".png"));
    if (!WriteFrame(a.display, display, kDisplayWidth, kDisplayHeight))
        return Fail(a.display + ": " + ErrorBoxText(IoErrorFromErrno(errno).what()));
    if (!WriteFrame(a.graph, graph, kGraphWidth, kGraphHeight)) {
        const int err = errno;
        std::remove(a.display.c_str());  // all or nothing
        return Fail(a.graph + ": " + ErrorBoxText(IoErrorFromErrno(err).what()));
    }
    return 0;
}

}  // namespace ravix::cli
