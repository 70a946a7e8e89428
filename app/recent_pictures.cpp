/*
 * Keeps a short list of absolute paths in QSettings, and picks a local file out of dropped data.
 * Each change reads the stored list, edits it and writes it back whole; nothing is cached between
 * calls.
 */
#include "app/recent_pictures.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace ravix::gui {
namespace {

const QString kRecentKey = QStringLiteral("recentFiles");

QSettings Store() { return QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")); }

}  // namespace

QStringList RecentPictures() {
    QStringList list = Store().value(kRecentKey).toStringList();
    if (list.size() > kRecentPictureCount) list.resize(kRecentPictureCount);
    return list;
}

void RememberRecentPicture(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = RecentPictures();
    // Removing first means reopening moves an entry up: a, b, c becomes c, a, b, without a
    // duplicate.
    list.removeAll(absolute);
    list.prepend(absolute);
    if (list.size() > kRecentPictureCount) list.resize(kRecentPictureCount);
    QSettings store = Store();
    store.setValue(kRecentKey, list);
}

void ForgetRecentPicture(const QString& path) {
    QStringList list = RecentPictures();
    // Not listed: the store is left unwritten.
    if (list.removeAll(QFileInfo(path).absoluteFilePath()) == 0) return;
    QSettings store = Store();
    store.setValue(kRecentKey, list);
}

QString DroppedFilePath(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

}  // namespace ravix::gui
