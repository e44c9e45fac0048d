#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <mutex>

// The user defaults: one QSettings file (organisation and application
// "Tavelo"), readable from any thread, with a signal on every change so that
// language and appearance switch live.
class Preferences : public QObject {
    Q_OBJECT
public:
    static Preferences& shared();

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    // A stored value that is not a Boolean reads as the fallback.
    bool boolean(const QString& key, bool fallback) const;
    int integer(const QString& key, int fallback) const;
    double real(const QString& key, double fallback) const;
    bool contains(const QString& key) const;

    // Must be called on the GUI thread: observers are notified there.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes to disk.
    void sync();

signals:
    void changed(const QString& key);

private:
    Preferences();
    mutable std::mutex mutex_;
    QSettings settings_;
};

// Keys of the user defaults. A stored key never changes, whatever its
// constant is called: the files of earlier versions must keep reading. The
// "mac" prefix of some keys is part of that stored format, kept on purpose
// (the constants drop it), not a leftover to clean up.
namespace PreferenceKey {
inline const QString language = QStringLiteral("language");
inline const QString appearance = QStringLiteral("appearance");
inline const QString autoApplyLastStyle = QStringLiteral("autoApplyLastStyle");
inline const QString windowSized = QStringLiteral("macWindowSized");
inline const QString windowFrame = QStringLiteral("windowFrame");
inline const QString exportResolution = QStringLiteral("macExportResolution");
inline const QString exportPNG = QStringLiteral("macExportPNG");
inline const QString exportMaxMB = QStringLiteral("macExportMaxMB");
inline const QString successfulExportCount = QStringLiteral("successfulExportCount");
inline const QString lastExportReviewVersion = QStringLiteral("lastExportReviewVersion");
inline const QString supportSite = QStringLiteral("supportSite");
// The folder each file dialog last chose in (DialogFolders).
inline const QString lastImportFolder = QStringLiteral("lastImportFolder");
inline const QString lastImageFolder = QStringLiteral("lastImageFolder");
inline const QString lastExportFolder = QStringLiteral("lastExportFolder");
} // namespace PreferenceKey
