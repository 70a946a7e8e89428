// What the window's command files share: texts and paths between Qt and the core.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <string>
#include <vector>

#include "core/files/loader.h"

namespace ravix::gui {

inline QString Qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A message about a file names it, on a line of its own below the text.
inline QString AboutFile(const QString& text, const QString& path) {
    return text + QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Paths go to the core as the file system's bytes.
inline std::string FsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

inline std::vector<std::uint8_t> Utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The label cuts folders off at the separator; this platform's is a slash.
inline QString LoadedNameText(const QString& path) {
    QString backslashed = QDir::fromNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString shortened = Qs(ShortenPath(backslashed.toStdString(), 45));
    return QDir::toNativeSeparators(shortened.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

}  // namespace ravix::gui
