// The workbench's two views of a picture, drawn as its window draws them:
// the picture view (the picture through the grey palette, with the
// classic window's black band of 40 rows below it) and the graph view
// (the histogram, or the brightness run along a line). ravix-cli render
// writes these frames; the browser's page shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ravix/export.h"
#include "ravix/picture.h"

namespace ravix::api {

// The frames hold one 16-bit RGB555 word per pixel, row-major: red in
// bits 10..14, green in 5..9, blue in 0..4.
class RAVIX_API View {
public:
    static constexpr int kGraphWidth = 256;
    static constexpr int kGraphHeight = 200;
    // The rows of black below the picture in the picture view.
    static constexpr int kDisplayBand = 40;

    // No picture yet, and no palette: every level shows black until a
    // palette is given.
    View();
    View(View&& other) noexcept;
    View& operator=(View&& other) noexcept;
    ~View();

    // The grey palette from a .PAL file: 256 RGB triples of 6-bit
    // intensities (768 bytes). Throws Error (a file's, "GRAY2.PAL: the
    // file is cut short") and keeps the palette it had. Shown from the next
    // Show or DrawLine on.
    void LoadPalette(const std::string& path);
    // The same from those 768 bytes in memory.
    void SetPalette(const std::uint8_t* palette768);

    // Draws both views of `picture` (a copy is kept for DrawLine): the
    // picture view and the histogram, level 0 not counted.
    void Show(const Picture& picture);
    // Draws the views of the shown picture afresh, then the brightness run
    // from (x1, y1) to (x2, y2) in picture coordinates as the window's line
    // tool draws it: on a 320 x 200 picture the line with its end marks over
    // the picture view and the run in the graph view (a line that starts
    // outside the picture view draws nothing; one of length 0 leaves the
    // histogram), on any other size the run in the graph view alone.
    // Throws Error when no picture has been shown.
    void DrawLine(int x1, int y1, int x2, int y2);

    // The picture view: the shown picture's width, its height plus
    // kDisplayBand; 320 x 240 before any picture.
    int displayWidth() const;
    int displayHeight() const;
    const std::uint16_t* display() const;
    // kGraphWidth x kGraphHeight.
    const std::uint16_t* graph() const;
    // The 256 counts the histogram was drawn from (level 0 is 0).
    const std::int32_t* histogram() const;

    struct Data;  // the library's own

private:
    std::unique_ptr<Data> data_;
};

// A frame as an RGB PNG, each 5-bit channel spread over 8 bits as
// (c << 3) | (c >> 2): the bytes of ravix-cli render's .png views.
RAVIX_API std::vector<std::uint8_t> EncodeFramePng(const std::uint16_t* frame, int width, int height);

}  // namespace ravix::api
