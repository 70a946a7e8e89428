// What the workbench remembers between sessions, in the user's configuration
// folder (organisation and application "Ravix"). Every getter falls back to
// its default when the file is missing, broken or holds a value of the wrong
// kind; a file that cannot be written is simply not written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QList>
#include <QRect>
#include <QStringList>
#include <memory>

class QSettings;

namespace ravix::gui {

class Settings {
public:
    static constexpr qint64 kDefaultUndoBudget = qint64{1} << 30;

    // The user's settings file.
    Settings();
    // A settings file of its own (tests).
    explicit Settings(const QString& iniPath);
    ~Settings();

    QString fileName() const;

    QString pictureFolder() const;
    void setPictureFolder(const QString& folder);
    QString scriptFolder() const;
    void setScriptFolder(const QString& folder);
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);

    // Bytes; never negative.
    qint64 undoBudget() const;
    void setUndoBudget(qint64 bytes);

    // The zoom window's saved geometry (QWidget::saveGeometry), empty if none.
    QByteArray zoomGeometry() const;
    void setZoomGeometry(const QByteArray& geometry);

    // The main window's saved geometry (QWidget::saveGeometry: size,
    // place, maximised), empty if none.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);
    // Its size and place when last neither maximised nor full screen; invalid if none.
    QRect windowNormalGeometry() const;
    void setWindowNormalGeometry(const QRect& geometry);

    // The type the picture was last saved as ("*.tif"), empty if none.
    QString savePictureType() const;
    void setSavePictureType(const QString& pattern);

    // Where the larger window's splitters stood: side panel width, graph,
    // tree and script panel heights; zeros where none were moved.
    QList<int> panelSplits() const;
    void setPanelSplits(const QList<int>& splits);

    // Writes pending changes; false when the file could not be written.
    bool sync();

private:
    QString Folder(const char* key) const;
    std::unique_ptr<QSettings> store_;
};

}  // namespace ravix::gui
