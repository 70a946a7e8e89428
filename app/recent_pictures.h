// The pictures opened last, kept between sessions, and the picture a drop
// brings.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace ravix::gui {

inline constexpr int kRecentPictureCount = 8;

// Newest first, at most kRecentPictureCount.
QStringList RecentPictures();
// Puts the path first, dropping an older entry for the same file.
void RememberRecentPicture(const QString& path);

// The first local file a drag carries, or empty (nothing, or not a file).
// A file that failed to open because it is gone leaves the list.
void ForgetRecentPicture(const QString& path);

QString DroppedFilePath(const QMimeData* mime);

}  // namespace ravix::gui
