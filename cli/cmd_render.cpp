// ravix-cli render: the picture view and the graph view as the workbench
// shows them after loading a picture, optionally with a brightness-run line.
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "ravix/files.h"
#include "ravix/view.h"

namespace ravix::cli {
namespace {

struct RenderArgs {
    std::string input;
    std::string palette = "GRAY2.PAL";
    std::string display;
    std::string graph;
    std::vector<std::string> line;  // X1 Y1 X2 Y2 when given
};

// Mouse positions arrive as signed 16-bit client coordinates, so a line end
// further off than that cannot come from the window either.
bool ParseCoord(const std::string& text, int& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < -32768 || v > 32767) return false;
    out = static_cast<int>(v);
    return true;
}

const CLI::Validator& Coordinate() {
    static const CLI::Validator check(
        [](const std::string& value) {
            int c;
            return ParseCoord(value, c) ? std::string() : "bad coordinate '" + value + "'";
        },
        "");
    return check;
}

// A frame as an RGB PNG with each 5-bit channel spread over 8 bits, or as
// little-endian 16-bit values. On a little-endian machine the frame's own
// memory is those bytes, so no copy of a large frame is made.
struct EncodedFrame {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

EncodedFrame EncodeFrame(const std::uint16_t* frame, int width, int height, bool png) {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    EncodedFrame out;
    if (png) {
        out.bytes = api::EncodeFramePng(frame, width, height);
    } else if constexpr (std::endian::native == std::endian::little) {
        out.data = reinterpret_cast<const std::uint8_t*>(frame);
        out.size = n * sizeof(std::uint16_t);
        return out;
    } else {
        out.bytes.reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            out.bytes.push_back(static_cast<std::uint8_t>(frame[i]));
            out.bytes.push_back(static_cast<std::uint8_t>(frame[i] >> 8));
        }
    }
    out.data = out.bytes.data();
    out.size = out.bytes.size();
    return out;
}

void LoadPalette(const CLI::App& cmd, api::View& view, const std::string& path) {
    try {
        view.LoadPalette(path);
    } catch (const api::Error& e) {
        throw CommandError(cmd, ShownMessage(path, e));
    }
}

bool IsPngName(const std::string& path) { return api::WriteKindOf(path) == "png"; }

void Render(const CLI::App& cmd, const RenderArgs& a) {
    api::View view;
    LoadPalette(cmd, view, a.palette);
    const api::Picture picture = LoadPicture(cmd, a.input);
    // The line's numbers are the window's, which shows only 320 x 200 pictures
    // one to one; `profile` takes picture points at any size.
    if (!a.line.empty() && (picture.width() != 320 || picture.height() != 200))
        throw CommandError(cmd, ShownPath(a.input) + ": --line needs a 320 x 200 picture (this one is " +
                                    std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                                    "); use ravix-cli profile");
    view.Show(picture);
    if (!a.line.empty()) {
        int c[4];
        for (int k = 0; k < 4; ++k) ParseCoord(a.line[k], c[k]);  // checked while parsing
        view.DrawLine(c[0], c[1], c[2], c[3]);
    }

    const EncodedFrame display =
        EncodeFrame(view.display(), view.displayWidth(), view.displayHeight(), IsPngName(a.display));
    const EncodedFrame graph = EncodeFrame(view.graph(), api::View::kGraphWidth, api::View::kGraphHeight, IsPngName(a.graph));
    // Both or neither.
    WriteOutputs(cmd, {{a.display, display.data, display.size}, {a.graph, graph.data, graph.size}});
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
    auto args = std::make_shared<RenderArgs>();
    CLI::App* cmd = app.add_subcommand("render", "Write the picture view and the graph view of a loaded picture");
    SetUsage(*cmd, "ravix-cli render INPUT [--palette PAL] --display OUT --graph OUT [--line X1 Y1 X2 Y2]");
    cmd->add_option("INPUT", args->input, "The picture, loaded as the workbench opens it")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("--palette", args->palette, "The grey-level palette (default GRAY2.PAL in the working folder)")
        ->type_name("PAL")
        ->check(NonEmptyPath());
    cmd->add_option("--display", args->display, "The picture view: .png as an image, else raw 16-bit RGB555")
        ->type_name("OUT")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("--graph", args->graph, "The graph view: .png as an image, else raw 16-bit RGB555")
        ->type_name("OUT")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("--line", args->line, "A brightness-run line from (X1,Y1) to (X2,Y2) in picture coordinates")
        ->type_name("X1 Y1 X2 Y2")
        ->type_size(4)
        ->expected(1)
        ->check(Coordinate());
    cmd->callback([cmd, args] { Render(*cmd, *args); });
}

}  // namespace ravix::cli
