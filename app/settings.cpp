#include "app/settings.h"

#include <QSettings>

namespace ravix::gui {
namespace {

constexpr const char* kPictureFolder = "folders/pictures";
constexpr const char* kScriptFolder = "folders/scripts";
constexpr const char* kSaveFolder = "folders/saves";
constexpr const char* kUndoBudget = "undo/budgetBytes";
constexpr const char* kZoomGeometry = "zoom/geometry";
constexpr const char* kWindowGeometry = "window/geometry";
constexpr const char* kPanelSplits = "window/panelSplits";

QString Key(const char* key) { return QString::fromLatin1(key); }

}  // namespace

Settings::Settings()
    : store_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ravix"),
                                         QStringLiteral("Ravix"))) {}

Settings::Settings(const QString& iniPath) : store_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

Settings::~Settings() { store_->sync(); }

QString Settings::fileName() const { return store_->fileName(); }

QString Settings::Folder(const char* key) const {
    const QVariant v = store_->value(Key(key));
    // An unquoted comma makes QSettings read an INI value as a string list; that, like a missing
    // key, gives an empty folder.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString Settings::pictureFolder() const { return Folder(kPictureFolder); }
void Settings::setPictureFolder(const QString& folder) { store_->setValue(Key(kPictureFolder), folder); }
QString Settings::scriptFolder() const { return Folder(kScriptFolder); }
void Settings::setScriptFolder(const QString& folder) { store_->setValue(Key(kScriptFolder), folder); }
QString Settings::saveFolder() const { return Folder(kSaveFolder); }
void Settings::setSaveFolder(const QString& folder) { store_->setValue(Key(kSaveFolder), folder); }

qint64 Settings::undoBudget() const {
    bool ok = false;
    const qint64 bytes = store_->value(Key(kUndoBudget)).toString().trimmed().toLongLong(&ok);
    // 0 is kept as a real budget; a missing value, "abc" or "-5" gives the default.
    return ok && bytes >= 0 ? bytes : kDefaultUndoBudget;
}

// A negative value is stored as 0, since undoBudget() would read it back as the default.
void Settings::setUndoBudget(qint64 bytes) { store_->setValue(Key(kUndoBudget), QString::number(std::max<qint64>(0, bytes))); }

QByteArray Settings::zoomGeometry() const {
    const QVariant v = store_->value(Key(kZoomGeometry));
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void Settings::setZoomGeometry(const QByteArray& geometry) { store_->setValue(Key(kZoomGeometry), geometry); }

QByteArray Settings::windowGeometry() const {
    const QVariant v = store_->value(Key(kWindowGeometry));
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void Settings::setWindowGeometry(const QByteArray& geometry) { store_->setValue(Key(kWindowGeometry), geometry); }

QRect Settings::windowNormalGeometry() const {
    const QVariant v = store_->value(QStringLiteral("window/normalGeometry"));
    return v.canConvert<QRect>() ? v.toRect() : QRect();
}

void Settings::setWindowNormalGeometry(const QRect& geometry) {
    store_->setValue(QStringLiteral("window/normalGeometry"), geometry);
}

QString Settings::savePictureType() const {
    const QVariant v = store_->value(QStringLiteral("save/pictureType"));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void Settings::setSavePictureType(const QString& pattern) { store_->setValue(QStringLiteral("save/pictureType"), pattern); }

QList<int> Settings::panelSplits() const {
    QList<int> splits;
    for (const QString& part : store_->value(Key(kPanelSplits)).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.toInt(&ok);
        splits << (ok && v > 0 ? v : 0);
    }
    while (splits.size() < 4) splits << 0;
    return splits.mid(0, 4);
}

void Settings::setPanelSplits(const QList<int>& splits) {
    QStringList parts;
    for (int v : splits) parts << QString::number(v);
    store_->setValue(Key(kPanelSplits), parts.join(QLatin1Char(' ')));
}

bool Settings::sync() {
    store_->sync();
    // QSettings keeps the first error it met, so an earlier failure also gives false.
    return store_->status() == QSettings::NoError;
}

}  // namespace ravix::gui
