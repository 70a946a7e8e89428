// Every filter's row. This file is compiled once per instruction-set build:
// each copy's rows hold that build's tuned routines (and level maps) and the
// portable build's plain references, which are compiled only once. A new
// filter is its two routines in a family file and one row here.
#include "core/filters/filter_rows.h"

#include <iterator>

namespace ravix::inline RAVIX_TARGET_NS {

using FilterPass = void(const Picture& in, Picture& out, FilterScratch& scratch);

// The tuned routines, one per filter, in this build's namespace.
FilterPass
    Blur, Laplace, Hextract, Vextract, HexVex, Lighten, Darken, MyKantenFinder, KesAlg, GradientMapH,
    GradientMapV, GradientMixed, ReliefH, ReliefV, ReliefMixed, FaltenH, FaltenV, FaltenM, FaltenMed1,
    FaltenMed2, FaltenMedM, Threshold, FaltenAllDir, Gaussfilter, SobelX, SobelY, SobelMagnitude, KontrastPP,
    Erosion, Dilation, ThresWindow, SobelAngle, SemiKante, MarrHildreth, GaussH, GaussV, Prewitt,
    HurstOperator;

// The whole-picture rows' statistics and banded passes (point_ops.cpp).
void KesAlgLevels(const std::uint32_t (&counts)[256], std::uint8_t (&map)[256]);
// Takes the darkest and lightest level as arguments instead of finding them, so a picture can be
// passed through in bands and still get one threshold. Both must come from the whole picture. By
// the rule in the Threshold row, levels 40 and 200 give two thirds of 240, which is 160; a band
// that holds only 40..100 would by itself give 93 and turn its level 100 white, although the whole
// picture makes it black. `n` counts pixels, one byte each.
void ThresholdSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max);
// Has the same parameters as ThresholdSpan, so both fit the second place of a row's level map.
// Here too min and max must be those of the whole picture. By the rule in the Kontrast++ row, a
// range of 50..200 takes level 125 to 75 * 255 / 150 = 127.5, which rounds to the even 128; a band
// measured by itself as 50..125 would send the same level to 255 and leave a visible seam. When
// min equals max there is no range to stretch, and that row's text promises black.
void KontrastPPSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max);

}  // namespace ravix::RAVIX_TARGET_NS

// The plain references, in the portable build only.
namespace ravix::base {
using FilterPass = void(const Picture& in, Picture& out, FilterScratch& scratch);
// Each copy of the table, whatever its instruction set, takes the addresses of these same
// functions, so tuned routines of different builds are measured against one definition. The
// definitions sit under RAVIX_BASELINE_COPY in the family files, and the copy built with that
// macro must use the namespace base or these names stay unresolved at link time. FilterPass is
// declared again because base is not the enclosing inline namespace in the other builds; where it
// is, repeating the same alias is allowed. RegionGrow has no entry, as its row holds nullptr.
FilterPass
    BlurReference, LaplaceReference, HextractReference, VextractReference, HexVexReference, LightenReference,
    DarkenReference, MyKantenFinderReference, KesAlgReference, GradientMapHReference, GradientMapVReference,
    GradientMixedReference, ReliefHReference, ReliefVReference, ReliefMixedReference, FaltenHReference,
    FaltenVReference, FaltenMReference, FaltenMed1Reference, FaltenMed2Reference, FaltenMedMReference,
    ThresholdReference, FaltenAllDirReference, GaussfilterReference, SobelXReference, SobelYReference,
    SobelMagnitudeReference, KontrastPPReference, ErosionReference, DilationReference, ThresWindowReference,
    SobelAngleReference, SemiKanteReference, MarrHildrethReference, GaussHReference, GaussVReference,
    PrewittReference, HurstOperatorReference;
}  // namespace ravix::base

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

// The rows and kCategories share these constants, so a category's text is spelled in one place and
// a row cannot drift away from its heading. A row also carries its position within the category,
// counted from 0 and independent of the filter index: here Blur is 0, Gaußfilter 1, GaußH 2 and
// GaußV 3, while their indexes are 0, 23, 34 and 35. A further smoothing filter would take
// position 4.
constexpr const char* kSmooth = "Smoothing";
// Shows why the tree position is stored and not derived from the index: Prewitt, index 36, stands
// at position 5, ahead of Marr-Hildreth, index 33, at position 6. The positions here run from 0 to
// 6 without a gap or a repeat, and an inserted filter has to shift those behind it to keep that.
// Not every edge filter is filed here: Hextract, the Falten family and SemiKante have a null
// category and so come under the last heading.
constexpr const char* kEdges = "Kantenextraktion";
// Its two rows look alike to users but need different handling. Threshold is marked whole picture
// and pointwise, with a reach of 0, since it needs the extreme levels of all pixels and then only
// the pixel itself. ThresWindow is neither: it has a reach of one row above and none below, so a
// band of rows with one extra row on top is enough for it.
constexpr const char* kThres = "Thresholding";
// Nine rows share this heading, at positions 0 to 8, and again not in index order: Erosion and
// Dilation, indexes 28 and 29, stand at 3 and 4, before Kontrast++, index 27, at 5 and the three
// reliefs, indexes 12 to 14, at 6 to 8. This is a category that rows name outright, unlike the
// last entry of kCategories, which collects the rows whose category is null.
constexpr const char* kOther = "Sonstiges";
// The tree's categories in order, each with one line for users; the German
// names keep their English gloss here. The last holds every row without a
// category of its own.
constexpr FilterCategory kCategories[] = {
    {kSmooth, "Blurs that soften noise and fine detail: neighbour means and Gaussian weights"},
    {kEdges, "Edge extraction: filters that mark where the grey level changes"},
    {kThres, "Black and white by a threshold taken from the whole picture or from each pixel's window"},
    {kOther, "Miscellaneous: brightness steps, level remapping, contrast, morphology and reliefs"},
    {"More filters", "Every filter without a place in the four categories, in index order"},
};

// The order is left, top, right, bottom. One pixel is kept on every side, so x runs from 1 to W-2
// and y from 1 to H-2: a 5 × 4 picture has 3 * 2 = 6 written pixels, a 3 × 3 picture one, and a
// picture two pixels wide none. Margins tell where a pass writes, not what it reads, and the two
// need not agree: Laplace has this frame but a reach of two rows below, and ThresWindow has it
// with a reach of none below. The frame keeps its levels because `out` starts as a copy of `in`.
constexpr Margins kInner{1, 1, 1, 1};
// No margin means that the output may change anywhere, not that the filter looks at single pixels.
// Lighten and Darken do have a reach of 0, but MyKantenFinder uses the same margins with a reach
// of 6 rows both ways: its Blur passes leave the outer frame alone, and the Lighten passes then
// change it. GradientMixed and ReliefMixed read below the pixel and still write the last row.
// Whoever cuts a picture into bands therefore has to go by the reach fields and not by these
// margins.
constexpr Margins kAll{0, 0, 0, 0};
// Lopsided although the 5 × 5 window reaches two pixels to every side. On the right and at the
// bottom 2 is just what the window needs: at x = W-3 it reads up to W-1, the last column. On the
// left and at the top one more pixel is kept, so the first window, at x = 3, starts at column 1. A
// 10 × 10 picture has x and y from 3 to 7, 25 written pixels; a picture 5 wide has none, and 6 is
// the smallest size with one. Evening this out to 2 would claim a row and a column that the filter
// leaves as they were.
constexpr Margins kGaussfilterArea{3, 3, 2, 2};  // x = 3..W-3, y = 3..H-3
// Both one-directional blurs keep the full frame, not just the two ends that their five taps need.
// GaußH reads only along its row and has a reach of 0 above and below, yet the two top and two
// bottom rows stay as they were; GaußV likewise leaves two columns on each side. The margins can
// therefore not be worked out from the reach. Running one after the other blurs the same inner
// area twice and leaves the frame sharp. In a 6 × 5 picture x runs from 2 to 3 and y is 2, so two
// pixels are written.
constexpr Margins kFiveTapArea{2, 2, 2, 2};      // GaußH, GaußV: x = 2..W-3, y = 2..H-3

// index, list name, category, tree text, tree position, reach above/below,
// written margins, whole picture, pointwise, reference, fast, level map,
// then the texts for users: summary, what it reads, description
constexpr FilterRow kRows[] = {
    {0, "Blur", kSmooth, "Normal Blur", 0, 1, 1, kInner, false, false, base::BlurReference, Blur, {},
     "Softens the picture: each pixel becomes the mean of its four direct neighbours",
     "the 4 direct neighbours, not the pixel itself; the 1-pixel frame stays",
     "Replaces each pixel by the average of the pixels directly above, below, left and right of it, rounded "
     "down. The pixel's own level does not count, so a lone bright dot moves out into a ring of four and leaves "
     "a dark hole where it was. It reads only that cross in the 3 × 3 window and needs nothing from the rest of "
     "the picture; the outermost row and column on every side keep their levels. Used to soften noise and fine "
     "texture; repeat it for a stronger blur."},
    {1, "Laplace", kEdges, "Laplace", 0, 1, 2, kInner, false, false, base::LaplaceReference, Laplace, {},
     "Laplace-like edge response, off-centre, with negative values wrapped to bright",
     "a 3 × 3 window shifted one column to the right; the 1-pixel frame stays",
     "Takes four times the pixel, subtracts the pixel above and to the right and the three pixels of the row "
     "below (starting under the pixel itself), and divides by 9, dropping the fraction. The 3 × 3 window is not "
     "centred but shifted one column to the right, so the response sits off the edge and weighs its sides "
     "unevenly. Nothing is clamped: a negative result wraps round to a bright level (-1 becomes 255), so flat "
     "areas turn black and an edge shows as a pair of dark and bright lines. In the last inner column the window "
     "reaches into the first pixel of the row after next, and past the picture's end it reads black. The "
     "outermost row and column keep their levels. Used to find edges and fine detail."},
    {2, "Hextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, base::HextractReference, Hextract, {},
     "Horizontal Sobel response (right minus left) divided by 9, negatives wrapped",
     "the 3 × 3 window; the 1-pixel frame stays",
     "\"Horizontal extract\": the Sobel operator across the 3 × 3 window, the column to the right of the pixel "
     "minus the column to its left, the middle row counting twice, divided by 9 (the fraction dropped). Where "
     "the picture gets brighter to the right the result lies between 1 and 113; where it gets darker it is not "
     "clamped but wraps round to 143..255, so falling edges look bright. Flat areas turn black. The outermost "
     "row and column keep their levels. Shows vertical edges; half of Hex&Vex is made of it."},
    {3, "Vextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, base::VextractReference, Vextract, {},
     "Vertical Sobel response (lower minus upper) divided by 9, negatives wrapped",
     "the 3 × 3 window; the 1-pixel frame stays",
     "\"Vertical extract\": the Sobel operator across the 3 × 3 window, the row below the pixel minus the row "
     "above it, the middle column counting twice, divided by 9 (the fraction dropped). Where the picture gets "
     "brighter downwards the result lies between 1 and 113; where it gets darker it wraps round to 143..255, so "
     "those edges look bright. Flat areas turn black. The outermost row and column keep their levels. Shows "
     "horizontal edges; the other half of Hex&Vex."},
    {4, "Hex&Vex", kEdges, "Hex&Vex", 1, 1, 1, kInner, false, false, base::HexVexReference, HexVex, {},
     "Edges in both directions: half the sum of the Hextract and Vextract responses",
     "the 3 × 3 window; the 1-pixel frame stays",
     "Adds the horizontal Sobel response of Hextract (as a signed number) to the byte Vextract would store (so "
     "a negative vertical response counts as a large positive one) and halves the sum, dropping the fraction. "
     "The directions therefore come out unevenly: a full black-to-white step gives 56 when the picture "
     "brightens downwards or to the right, 71 when it darkens downwards, and 200 when it darkens to the right. "
     "Flat areas turn black. It reads the 3 × 3 window around each pixel; the outermost row and column keep "
     "their levels. Used as a quick edge map of every direction, and as the first step of MyKantenFinder."},
    {5, "Lighten", kOther, "Lighten", 0, 0, 0, kAll, false, true, base::LightenReference, Lighten, {},
     "One grey level brighter; black and white stay as they are",
     "the pixel alone; every pixel, edges included",
     "Adds 1 to every level from 1 to 254; black (0) and white (255) are left alone. Only the pixel itself "
     "counts, and the whole picture is changed, its edges included. One pass is hardly visible: ten make a "
     "slight lift, and 255 passes turn everything that is not black into white, which is how MyKantenFinder "
     "makes its black-and-white result. Used for small brightness steps and to part pure black from the rest."},
    {6, "Darken", kOther, "Darken", 1, 0, 0, kAll, false, true, base::DarkenReference, Darken, {},
     "One grey level darker; black stays black",
     "the pixel alone; every pixel, edges included",
     "Subtracts 1 from every level from 1 to 255; only black (0) stays. Unlike Lighten it also changes white "
     "(255 becomes 254). Only the pixel itself counts, and the whole picture is changed, its edges included. "
     "One pass is hardly visible; repeated passes darken step by step until everything is black. Used for "
     "small brightness steps."},
    {7, "MyKantenFinder", nullptr, nullptr, 0, 6, 6, kAll, false, false, base::MyKantenFinderReference, MyKantenFinder, {},
     "Black-and-white edge map: Hex&Vex, five Blurs, then all but black to white",
     "up to 6 pixels around (Hex&Vex, then 5 Blurs); the 1-pixel frame is not filtered",
     "German for \"my edge finder\". A fixed chain of whole passes: Hex&Vex once, Blur five times, then Lighten "
     "255 times, so every pixel whose blurred edge response is not exactly 0 ends white and the rest black. "
     "Through the Blurs each result depends on pixels up to 6 away. Only perfectly flat areas stay black, so on "
     "a noisy or textured picture nearly everything turns white; it suits drawings and pictures with large flat "
     "areas. The outermost row and column are never filtered: they end white wherever they were not black. One "
     "run costs 261 passes."},
    {8, "KesAlg", kOther, "KesAlg", 2, 0, 0, kAll, true, true, base::KesAlgReference, KesAlg, {KesAlgLevels, nullptr},
     "Swaps grey levels by how often they occur: level v becomes the v-th rarest",
     "the pixel alone, after counting the levels of the whole picture",
     "First counts how often each of the 256 levels occurs in the whole picture and lists the levels from the "
     "rarest to the most frequent (levels that never occur come first, ties in level order). Then each pixel's "
     "level v is taken as a place in that list, and the pixel gets the level found there: black gets the "
     "rarest level, white the most frequent. This is not histogram equalisation: the result looks posterised "
     "and partly inverted, and each further pass, counting afresh, scrambles it again. Every pixel is changed, "
     "edges included. Used for striking effects and to make the picture's level statistics visible."},
    {9, "GradientMapH", nullptr, nullptr, 0, 0, 0, {0, 0, 3, 0}, false, false, base::GradientMapHReference, GradientMapH, {},
     "Flatness map: 255 minus the difference to the pixel three columns to the right",
     "the pixel and the one 3 columns to its right; the last 3 columns stay",
     "Compares each pixel with the pixel three columns to its right and stores 255 minus the size of the "
     "difference: flat areas turn white, and a vertical edge becomes a dark band three pixels wide just to its "
     "left (the pair is not centred on the pixel). It reads only along the row and needs nothing from the rest "
     "of the picture. The last three columns have no partner and keep their levels. Used to see where the "
     "picture changes from left to right."},
    {10, "GradientMapV", nullptr, nullptr, 0, 0, 3, {0, 0, 0, 3}, false, false, base::GradientMapVReference, GradientMapV, {},
     "Flatness map: 255 minus the difference to the pixel three rows below",
     "the pixel and the one 3 rows below it; the last 3 rows stay",
     "Compares each pixel with the pixel three rows below it and stores 255 minus the size of the difference: "
     "flat areas turn white, and a horizontal edge becomes a dark band three pixels high just above it. It "
     "reads only down the column and needs nothing from the rest of the picture. The last three rows have no "
     "partner and keep their levels. Used to see where the picture changes from top to bottom."},
    {11, "GradientMixed", nullptr, nullptr, 0, 0, 3, kAll, false, false, base::GradientMixedReference, GradientMixed, {},
     "The brighter of GradientMapH and GradientMapV: dark only where both change",
     "the pixels 3 columns to the right and 3 rows below",
     "Computes both flatness maps, against the pixel three columns to the right and the one three rows below, "
     "and keeps the brighter of the two. A pixel stays dark only where the picture changes in both directions, "
     "so straight horizontal and vertical edges mostly vanish while corners, diagonal edges and rough texture "
     "remain. In the last three rows the horizontal value competes with the pixel's own old level instead, and "
     "in the last three columns the vertical value stands alone. Used to find corners and texture."},
    {12, "ReliefH", kOther, "H-Relief", 6, 0, 0, {0, 0, 1, 0}, false, false, base::ReliefHReference, ReliefH, {},
     "Embossed look: difference to the right-hand neighbour around mid-grey",
     "the pixel and its right-hand neighbour; the last column stays",
     "Stores the right-hand neighbour's level minus the pixel's own, plus 128, limited to 0..255: flat areas "
     "become mid-grey, a rise to the right shows bright and a fall dark, like a surface lit from the side. "
     "Differences of 128 or more saturate to white or black. It reads only the pixel and its neighbour; the "
     "last column has none and keeps its level. Used for an embossed look and to see small changes along "
     "the rows."},
    {13, "ReliefV", kOther, "V-Relief", 7, 0, 1, {0, 0, 0, 1}, false, false, base::ReliefVReference, ReliefV, {},
     "Embossed look: difference to the neighbour below around mid-grey",
     "the pixel and the one below it; the last row stays",
     "Stores the level of the pixel below minus the pixel's own, plus 128, limited to 0..255: flat areas become "
     "mid-grey, a rise downwards shows bright and a fall dark, like a surface lit from above or below. "
     "Differences of 128 or more saturate to white or black. It reads only the pixel and its neighbour; the last "
     "row has none and keeps its levels. Used for an embossed look and to see small changes down the columns."},
    {14, "ReliefMixed", kOther, "HVM-Relief", 8, 0, 1, kAll, false, false, base::ReliefMixedReference, ReliefMixed, {},
     "The brighter of ReliefH and ReliefV: rises in either direction show bright",
     "the right-hand neighbour and the one below",
     "Computes both reliefs, against the right-hand neighbour and against the pixel below, and keeps the "
     "brighter. A rise to the right or downwards shows bright; a pixel turns dark only where the picture falls "
     "in both directions at once, so the result is mostly mid-grey and lighter. On the last row the horizontal "
     "relief competes with the pixel's own old level, and the last column takes the vertical relief alone. "
     "Used for an embossed look in both directions."},
    {15, "FaltenH", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenHReference, FaltenH, {},
     "4 × 4 convolution for vertical edges: |left minus right|, shifted up-left",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "\"Falten\" is German for convolving. Takes the 4 × 4 block whose top-left corner is the pixel, subtracts "
     "the right half of its central 2 × 2 cells from the left half and stores the size of the difference. "
     "Strong responses are not clamped but wrap round past 255, so a full black-to-white step shows as 254 and "
     "some steps of middle height come out dark. Vertical edges appear as bright lines on black, moved up and "
     "to the left by one to two pixels because the result lands on the block's corner. The last three columns "
     "and rows keep their levels. Used to find vertical edges."},
    {16, "FaltenV", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenVReference, FaltenV, {},
     "4 × 4 convolution for horizontal edges: |top minus bottom|, shifted up-left",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "\"Falten\" is German for convolving. Takes the 4 × 4 block whose top-left corner is the pixel, subtracts "
     "the lower half of its central 2 × 2 cells from the upper half and stores the size of the difference, "
     "wrapping round past 255 (a full black-to-white step shows as 254). Horizontal edges appear as bright "
     "lines on black, moved up and to the left by one to two pixels. The last three columns and rows keep "
     "their levels. Used to find horizontal edges."},
    {17, "FaltenM", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenMReference, FaltenM, {},
     "FaltenH plus FaltenV, wrapped past 255: edges of both orientations",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "Adds the results of FaltenH and FaltenV for the same 4 × 4 block (whose top-left corner is the pixel) and "
     "keeps the sum modulo 256, so where both are strong the sum wraps round to a dark level. Horizontal and "
     "vertical edges appear as bright lines on black, moved up and to the left by one to two pixels. The last "
     "three columns and rows keep their levels. Used to find edges of both orientations."},
    {18, "FaltenMed1", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenMed1Reference, FaltenMed1, {},
     "4 × 4 diagonal convolution: |upper left minus lower right|, shifted up-left",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "\"Falten\" is German for convolving. Weighs the 3 × 3 cells in the lower right of the 4 × 4 block whose "
     "top-left corner is the pixel: the upper-left corner cell twice and its two neighbours once, minus the "
     "same for the lower-right corner, and stores the size of the difference. Responses reach 1020 and wrap "
     "round every 256, so strong edges can come out dark. It answers most to edges running from lower left to "
     "upper right, and to horizontal and vertical ones less. The result is centred two pixels right of and "
     "below the pixel, so the content moves up and to the left. The last three columns and rows keep their "
     "levels. Used to find diagonal edges."},
    {19, "FaltenMed2", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenMed2Reference, FaltenMed2, {},
     "4 × 4 diagonal convolution: |lower left minus upper right|, shifted up-left",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "The mirror image of FaltenMed1: within the 3 × 3 cells in the lower right of the 4 × 4 block whose "
     "top-left corner is the pixel, the lower-left corner cell twice and its two neighbours once, minus the same "
     "for the upper-right corner, stored as the size of the difference, wrapping round every 256. It answers "
     "most to edges running from upper left to lower right. The result is centred two pixels right of and below "
     "the pixel, so the content moves up and to the left. The last three columns and rows keep their levels. "
     "Used to find diagonal edges."},
    {20, "FaltenMedM", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenMedMReference, FaltenMedM, {},
     "FaltenMed1 plus FaltenMed2, wrapped past 255: edges of both diagonals",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "Adds the results of FaltenMed1 and FaltenMed2 for the same 4 × 4 block and keeps the sum modulo 256, so "
     "strong edges often wrap round to dark or middle levels. Edges of every direction respond, diagonal ones "
     "most. The content moves up and to the left by two pixels. The last three columns and rows keep their "
     "levels. Used to find edges of both diagonal directions."},
    {21, "Threshold", kThres, "Thresholding", 0, 0, 0, kAll, true, true, base::ThresholdReference, Threshold, {nullptr, ThresholdSpan},
     "Black and white at two thirds of the sum of the darkest and lightest levels",
     "the pixel alone, after finding the darkest and lightest levels of the whole picture",
     "First finds the darkest and the lightest level of the whole picture and sets the threshold to two thirds "
     "of their sum, rounded down (170 for a picture that spans 0..255). Pixels above the threshold become "
     "white, all others black; every pixel is changed, edges included. The threshold is not the middle of the "
     "range, so only the brightest parts survive, and when the darkest and lightest levels add up to 384 or "
     "more it lies above 255 and the whole picture turns black. A second pass changes nothing. Used to pick out "
     "bright objects."},
    {22, "FaltenAllDir", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, base::FaltenAllDirReference, FaltenAllDir, {},
     "Sum of the four 4 × 4 convolutions (H, V, both diagonals), wrapped past 255",
     "the 4 × 4 block right of and below the pixel; the last 3 rows and columns stay",
     "\"All directions\": adds the results of FaltenH, FaltenV, FaltenMed1 and FaltenMed2 for the same 4 × 4 "
     "block (whose top-left corner is the pixel) and keeps the sum modulo 256. Edges of every direction "
     "respond, and strong ones wrap round several times, so an edge may show as a band of changing levels. "
     "The content moves up and to the left by one to two pixels. The last three columns and rows keep their "
     "levels. Used to find edges of every direction in one pass."},
    {23, "Gaußfilter", kSmooth, "Gaussian Blur", 1, 2, 2, kGaussfilterArea, false, false, base::GaussfilterReference, Gaussfilter, {},
     "Gaussian blur over the 5 × 5 window; each pass also darkens by about 1.4 %",
     "the 5 × 5 window; 3 rows and columns stay at the top and left, 2 at the bottom and right",
     "German for \"Gaussian filter\". A weighted average of the 5 × 5 window around each pixel, the weights "
     "bell-shaped (10 in the centre falling to 1 and 0 in the corners), scaled by 0.017 and rounded to the "
     "nearest level (halves to even). The weights add up to 58, and 0.017 is a little less than 1/58, so each "
     "pass also darkens slightly: white becomes 251. Three rows and columns at the top and left and two at the "
     "bottom and right keep their levels. Used to smooth noise more evenly than Blur."},
    {24, "SobelX", kEdges, "Sobel X", 2, 1, 1, kInner, false, false, base::SobelXReference, SobelX, {},
     "Sobel response upper row minus lower row, clamped: edges darker below",
     "the 3 × 3 window; the 1-pixel frame stays",
     "The Sobel operator over the 3 × 3 window around each pixel: the row above minus the row below, the "
     "middle column counting twice, limited to 0..255. Positive where the upper side is brighter; where the "
     "lower side is brighter the result is black. So, whatever the name suggests, it marks horizontal edges, "
     "and only those that get darker downwards. Flat areas turn black; the outermost row and column keep their "
     "levels. Used to find horizontal edges of one sign."},
    {25, "SobelY", kEdges, "Sobel Y", 3, 1, 1, kInner, false, false, base::SobelYReference, SobelY, {},
     "Sobel response left column minus right column, clamped: edges darker right",
     "the 3 × 3 window; the 1-pixel frame stays",
     "The Sobel operator over the 3 × 3 window around each pixel: the column to the left minus the column to "
     "the right, the middle row counting twice, limited to 0..255. Positive where the left side is brighter; "
     "where the right side is brighter the result is black. So it marks vertical edges, and only those that get "
     "darker to the right. Flat areas turn black; the outermost row and column keep their levels. Used to find "
     "vertical edges of one sign."},
    {26, "SobelMagnitude", kEdges, "Sobel", 4, 1, 1, kInner, false, false, base::SobelMagnitudeReference, SobelMagnitude, {},
     "Edge strength: length of the Sobel gradient, limited to 0..255",
     "the 3 × 3 window; the 1-pixel frame stays",
     "Computes both Sobel responses of the 3 × 3 window around each pixel (upper minus lower row, left minus "
     "right column) and stores the length of that gradient, the square root of the sum of their squares, "
     "rounded and limited to 255. Edges of every direction and either sign show bright on a black ground; a "
     "straight step of 64 levels or more reaches white. The outermost row and column keep their levels. The "
     "standard edge-strength map."},
    {27, "Kontrast++", kOther, "Kontrast", 5, 0, 0, kAll, true, true, base::KontrastPPReference, KontrastPP, {nullptr, KontrastPPSpan},
     "Stretches the picture's darkest..lightest range onto the full 0..255",
     "the pixel alone, after finding the darkest and lightest levels of the whole picture",
     "German \"Kontrast\", contrast. First finds the darkest and lightest level of the whole picture, then maps "
     "that range linearly onto black to white, each level rounded to the nearest (halves to even). Every pixel "
     "is changed, edges included. A picture that already spans 0..255 stays as it is, so a second pass changes "
     "nothing; a picture of one single level becomes entirely black. Used to make a dull or dim picture use "
     "the whole grey scale."},
    {28, "Erosion", kOther, "Erosion", 3, 1, 1, kInner, false, false, base::ErosionReference, Erosion, {},
     "Grey-level erosion: the darkest of the pixel and its four direct neighbours",
     "the pixel and its 4 direct neighbours; the 1-pixel frame stays",
     "Replaces each pixel by the darkest of itself and the four pixels directly above, below, left and right "
     "of it (a plus-shaped element). Dark areas grow by one pixel per pass and bright details less than three "
     "pixels wide vanish. The outermost row and column keep their levels. Used to "
     "remove small bright specks and thin bright lines; Erosion then Dilation (an opening) removes small bright "
     "details, the other order (a closing) fills small dark ones."},
    {29, "Dilation", kOther, "Dilation", 4, 1, 1, kInner, false, false, base::DilationReference, Dilation, {},
     "Grey-level dilation: the brightest of the pixel and its four direct neighbours",
     "the pixel and its 4 direct neighbours; the 1-pixel frame stays",
     "Replaces each pixel by the brightest of itself and the four pixels directly above, below, left and right "
     "of it (a plus-shaped element); a lone white dot becomes a small plus. Bright areas grow by one pixel per "
     "pass and dark details less than three pixels wide vanish. The outermost row and column keep their "
     "levels. Used to fill small dark holes and to thicken bright lines; the counterpart of Erosion."},
    {30, "ThresWindow", kThres, "ThresWin", 1, 1, 0, kInner, false, false, base::ThresWindowReference, ThresWindow, {},
     "Local black and white: white where a pixel is above the middle of its 2 × 2",
     "the pixel and its left, upper and upper-left neighbours; the 1-pixel frame stays",
     "A local threshold: takes the pixel with its left, upper and upper-left neighbours, finds the middle "
     "between the darkest and the lightest of these four (rounded down), and makes the pixel white when it "
     "lies above that middle, black otherwise. A pixel in a flat window becomes black, so what remains are thin "
     "white lines where the picture gets brighter to the right or downwards, and the grain of noisy areas. It "
     "needs nothing from the rest of the picture, so the overall brightness does not matter. The outermost row "
     "and column keep their levels. Used to find fine detail and edges in unevenly lit pictures."},
    {31, "SobelAngle", nullptr, nullptr, 0, 1, 1, kInner, false, false, base::SobelAngleReference, SobelAngle, {},
     "Direction of the Sobel gradient as 0, 1 or 2: looks black",
     "the 3 × 3 window; the 1-pixel frame stays",
     "Computes both Sobel responses of the 3 × 3 window (upper minus lower row, left minus right column), "
     "divides the first by the second and stores the arc tangent in radians, rounded. The result is only ever "
     "0, 1 or 2: 0 where either response is 0 or the ratio is below about 0.55 (all ratios of opposite sign "
     "included), 1 up to about 14, and 2 above. The picture therefore looks black, apart from the outermost "
     "row and column, which keep their levels (and so also keep Kontrast++ from stretching the three classes "
     "apart). Used as a coarse direction class of each edge for further processing, not for viewing."},
    {32, "SemiKante", nullptr, nullptr, 0, 1, 1, kInner, false, false, base::SemiKanteReference, SemiKante, {},
     "Paints strong Sobel edges white on top of the picture",
     "the 3 × 3 window; the 1-pixel frame stays",
     "German \"Kante\", edge: a half edge map. Computes the Sobel edge strength of the 3 × 3 window around each "
     "pixel (as SobelMagnitude does) and paints the pixel white where the strength is above 155; everywhere "
     "else the picture stays as it was. The outermost row and column are never painted. Used to mark the "
     "strongest edges on the picture itself."},
    {33, "Marr-Hildreth", kEdges, "Marr-Hildreth", 6, 6, 6, {5, 5, 5, 5}, false, false, base::MarrHildrethReference, MarrHildreth, {},
     "Black-and-white edges at zero crossings of an 11 × 11 Laplacian of Gaussian",
     "the 11 × 11 window, then the responses of the 8 neighbours; a 5-pixel frame stays",
     "Convolves the picture with an 11 × 11 Laplacian-of-Gaussian mask (a positive centre inside a negative "
     "ring, the \"Mexican hat\"), then makes a pixel white where its response is clearly positive (above 10) "
     "and one of its eight neighbours' clearly negative (below -10), or the other way round; every other pixel "
     "becomes black. The mask's weights add up to -2 instead of 0, so a flat area answers slightly negative "
     "and a step between two levels is marked twice: at the step and again about five pixels into its brighter "
     "side. Five rows and columns on every side keep their levels. The classic edge detector with thin, closed "
     "contours; further passes work on its black-and-white result."},
    {34, "GaußH", kSmooth, "H-Gauss", 2, 0, 0, kFiveTapArea, false, false, base::GaussHReference, GaussH, {},
     "Horizontal Gaussian blur: 5 pixels of the row weighted 2, 5, 10, 5, 2",
     "5 pixels along the row; a 2-pixel frame stays",
     "Blurs along the rows only: the pixel and two neighbours on each side, weighted 2, 5, 10, 5, 2 and "
     "divided by their sum 24, the fraction dropped (so the picture gets a shade darker where it is not flat). "
     "Vertical edges soften, horizontal ones stay sharp. Two rows and columns on every side keep their levels. "
     "Used for smoothing in one direction; with GaußV after it, a two-dimensional Gaussian blur."},
    {35, "GaußV", kSmooth, "V-Gauss", 3, 2, 2, kFiveTapArea, false, false, base::GaussVReference, GaussV, {},
     "Vertical Gaussian blur: 5 pixels of the column weighted 2, 5, 10, 5, 2",
     "5 pixels down the column; a 2-pixel frame stays",
     "Blurs down the columns only: the pixel and two neighbours above and below, weighted 2, 5, 10, 5, 2 and "
     "divided by their sum 24, the fraction dropped. Horizontal edges soften, vertical ones stay sharp. Two "
     "rows and columns on every side keep their levels. Used for smoothing in one direction; with GaußH, a "
     "two-dimensional Gaussian blur."},
    {36, "Prewitt", kEdges, "Prewitt", 5, 1, 1, kInner, false, false, base::PrewittReference, Prewitt, {},
     "Edge strength: length of the Prewitt gradient, limited to 0..255",
     "the 3 × 3 window; the 1-pixel frame stays",
     "Like SobelMagnitude, but with the Prewitt operator: the upper row minus the lower row and the left "
     "column minus the right column of the 3 × 3 window, every cell weighted alike. It stores the length of "
     "that gradient, rounded and limited to 255, so edges of every direction show bright on black, a little "
     "weaker than with Sobel. The outermost row and column keep their levels. Used as an edge-strength map."},
    {37, "RegionGrow", nullptr, nullptr, 0, 0, 0, kAll, false, false, nullptr, nullptr, {},
     "Runs nothing: a name that scripts may hold, with no filter behind it",
     "nothing",
     "A filter name without a filter. A script may hold it, and the script list shows it as RegionGrow, but "
     "running it leaves the picture exactly as it was. It has no node in the tree and no picture in the "
     "gallery."},
    {38, "Hurst Operator", nullptr, nullptr, 0, 3, 3, {4, 4, 1, 1}, false, false, base::HurstOperatorReference, HurstOperator, {},
     "Texture roughness from the grey spread at 8 distances in the 7 × 7 window",
     "37 cells of the 7 × 7 window; 4 rows and columns at the top and left and 1 at the bottom and right stay",
     "A texture measure named after the Hurst exponent of rough surfaces. It sorts the cells of the 7 × 7 "
     "window around each pixel (without the corners) into eight rings by their distance from the centre, takes "
     "the spread of levels in each ring (lightest minus darkest, plus 1), and combines their logarithms with "
     "fixed weights that grow with the distance. The measure is 0 where every ring is flat and negative "
     "otherwise; only its last 8 bits are kept, so it wraps round and equal levels need not mean equal "
     "roughness. Past the right and lower edges the window is mirrored back into the picture. Four rows and "
     "columns at the top and left and one at the bottom and right keep their levels. Used to tell smooth from "
     "rough texture."},
};

// Compares only the number of rows. It does not see a row in the wrong place or an index field
// that differs from its position, so two swapped rows would still compile. The order has to be
// kept by hand, here and in the table of FastRoutines, which goes by the same index and checks its
// own count: FaltenM is entry 17 in both, and the entry without a routine is 37 in both. A new
// filter goes to the end, at 39, and needs both counts raised and its names added to the two
// declaration lists above.
static_assert(std::size(kRows) == kFilterCount);

}  // namespace

// Rows stand in index order, so the element at i is the filter with index i. The span refers to a
// constant array of static storage and stays valid for the whole run; nothing has to be copied or
// freed. Each instruction-set build has its own array, alike in texts, margins and references but
// with its own tuned routines, so a row's address identifies a filter only within one build. Both
// routine pointers of row 37 are null, so test them before a call.
std::span<const FilterRow> RowTable() { return kRows; }

// The order is the order of the tree. The last entry must stay last, and its heading is not
// matched by name: no row refers to "More filters", and what belongs there is told by a null
// category. Of the 39 rows 22 name one of the first four categories and 17 have null, GradientMapH
// and SemiKante among them. RegionGrow is one of the 17 too, but its text says that it has no
// node, so a null category alone does not decide; its null routines set it apart from the other
// 16.
std::span<const FilterCategory> CategoryTable() { return kCategories; }

}  // namespace ravix::RAVIX_TARGET_NS
