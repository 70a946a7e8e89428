// The picture types "Save picture..." offers, and how the chosen type and
// the typed name decide the file written.
#pragma once

#include <QString>

namespace ravix::gui {

inline constexpr const char* kSavePictureFilter =
    "PNG picture|*.png|TIFF picture|*.tif|PGM picture|*.pgm|WebP picture|*.webp|JPEG picture|*.jpg|"
    "Raw levels|*.raw";
inline constexpr const char* kCsvFilter = "CSV table|*.csv";

// The name to write: a name whose extension is one of the offered types
// keeps it, and so does an existing file (or device); otherwise the chosen type's extension ("*.tif") is added, PNG
// when none was chosen.
QString SavePicturePath(const QString& typed, const QString& chosenPattern);
// A name whose extension tells the type to encode: the path itself when
// its extension is an offered type, else "x.<chosen type>".
QString SavePictureTypeName(const QString& path, const QString& chosenPattern);
// The graph image written beside a CSV export: "a/b.csv" -> "a/b.png".
QString GraphPathBeside(const QString& csvPath);

}  // namespace ravix::gui
