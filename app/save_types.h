// The picture types "Save picture..." offers, how the chosen type and the
// typed name decide the file written, and the files an export writes.
#pragma once

#include <QString>
#include <QStringList>

#include "core/files/picture_kinds.h"

namespace ravix::gui {

// Every written kind, raw levels included (see PictureSaveFilter).
inline const char* const kSavePictureFilter = PictureSaveFilter(true);
// Both kinds are listed so that either existing file can be picked; the
// other one is derived from it.
inline constexpr const char* kExportFilter = "CSV table and PNG graph|*.csv;*.png";
inline constexpr const char* kStatisticsFilter = "CSV table|*.csv";

// Raw levels carry no size: they read back only as 320 x 200.
QString SavePictureFilter(bool rawAllowed);

// The name to write: a name whose extension is one of the offered types
// keeps it, and so does an existing file (or device); otherwise the chosen
// type's extension ("*.tif") is added, PNG when none was chosen. Without
// rawAllowed ".raw" counts as an unknown extension and raw is never chosen.
QString SavePicturePath(const QString& typed, const QString& chosenPattern, bool rawAllowed = true);
// A name whose extension tells the type to encode: the path itself when
// its extension is an offered type, else "x.<chosen type>".
QString SavePictureTypeName(const QString& path, const QString& chosenPattern, bool rawAllowed = true);

// The table and the graph of an export, in this order: "a/b.csv" or
// "a/b.png" -> a/b.csv, a/b.png; any other name gets both extensions added.
QStringList ExportFiles(const QString& typed);
// The statistics export's one file: the name as typed when it ends in
// ".csv", else with ".csv" added.
QStringList StatisticsFiles(const QString& typed);

// The files' names without folders: "a.csv", "a.csv and a.png", "a, b and c".
QString FileNames(const QStringList& paths);
// "a.png already exists." or "a.csv and a.png already exist." and the question.
QString ReplaceQuestion(const QStringList& existingPaths);
// The question before unsaved changes are lost; names the picture's file.
QString SaveChangesQuestion(const QString& pictureFile);

}  // namespace ravix::gui
