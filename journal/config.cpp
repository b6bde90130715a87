#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace journal {

namespace {

constexpr auto Organization = "tamviron";
constexpr auto Application = "tamviron";

bool namesFolder(QSettings &settings)
{
    return settings.contains(QStringLiteral("journal/folder"));
}

// Qt 6 reads INI files as UTF-8; Qt 5 as Latin-1 unless told.
void readAsUtf8(QSettings &settings)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings);
#endif
}

} // namespace

QString absoluteFolder(const QString &folder)
{
    const QString path = QDir::fromNativeSeparators(folder.trimmed());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return {};
    }
    return QDir::cleanPath(path);
}

Config configFrom(QSettings &settings, const QString &rawFolder, const QString &rawRoster)
{
    Config config;
    config.source = QDir::toNativeSeparators(settings.fileName());
    settings.beginGroup(QStringLiteral("journal"));
    QVariant folder = settings.value(QStringLiteral("folder"));
    if (folder.isValid() && !rawFolder.isEmpty()) {
        folder = rawFolder;
    }
    const QString student = settings.value(QStringLiteral("student"), QStringLiteral("ask"))
                                .toString()
                                .trimmed()
                                .toLower();
    QVariant roster = settings.value(QStringLiteral("roster"));
    if (roster.isValid() && !rawRoster.isEmpty()) {
        roster = rawRoster;
    }
    const QString rosterOnly
        = settings.value(QStringLiteral("roster_only"), QStringLiteral("false"))
              .toString()
              .trimmed()
              .toLower();
    settings.endGroup();
    if (settings.status() == QSettings::FormatError) {
        config.problems << QStringLiteral("%1 cannot be read as settings").arg(config.source);
    }
    if (folder.isValid()) {
        const QString named = folder.toString();
        config.folder = absoluteFolder(named);
        config.on = true;
        if (config.folder.isEmpty()) {
            // Still on: the records stay in the spool until the folder is right.
            config.problems << QStringLiteral("folder \"%1\" is not an absolute path").arg(named);
        }
    }
    if (student == QLatin1String("account")) {
        config.student = StudentFrom::Account;
    } else if (student != QLatin1String("ask")) {
        config.problems
            << QStringLiteral("student \"%1\" is neither ask nor account: asking").arg(student);
    }
    if (roster.isValid() && !roster.toString().trimmed().isEmpty()) {
        const QString named = roster.toString();
        config.roster = absoluteFolder(named);
        if (config.roster.isEmpty()) {
            config.problems << QStringLiteral("roster \"%1\" is not an absolute path: names are "
                                              "typed")
                                   .arg(named);
        }
    }
    if (rosterOnly == QLatin1String("true") || rosterOnly == QLatin1String("yes")
        || rosterOnly == QLatin1String("1")) {
        config.rosterOnly = !config.roster.isEmpty();
    } else if (rosterOnly != QLatin1String("false") && rosterOnly != QLatin1String("no")
               && rosterOnly != QLatin1String("0")) {
        config.problems
            << QStringLiteral("roster_only \"%1\" is neither true nor false: false").arg(rosterOnly);
    }
    return config;
}

// A key's text as the file has it. To Qt a backslash in an INI file starts
// an escape; a Windows administrator writes C:\journal or \\server\share.
QString rawValue(const QString &path, const QString &group, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QString current;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
        } else if (current.compare(group, Qt::CaseInsensitive) == 0 && line.contains(u'=')
                   && line.section(u'=', 0, 0).trimmed() == key) {
            QString value = line.section(u'=', 1).trimmed();
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

Config configFromFile(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    readAsUtf8(settings);
    const QString folder = rawValue(path, QStringLiteral("journal"), QStringLiteral("folder"));
    const QString roster = rawValue(path, QStringLiteral("journal"), QStringLiteral("roster"));
    return configFrom(settings, folder.contains(u'\\') ? folder : QString(),
                      roster.contains(u'\\') ? roster : QString());
}

Config systemConfig()
{
#ifdef Q_OS_WIN
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope,
                          QLatin1String(Organization), QLatin1String(Application));
        if (namesFolder(machine)) {
            return configFrom(machine);
        }
    }
    // The portable zip: beside the program.
    return configFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/tamviron.ini"));
#else
    // /etc/xdg first and on its own: where it names a folder, no
    // XDG_CONFIG_DIRS of a user's can turn the journal off or send it elsewhere.
    {
        QSettings system(QStringLiteral("/etc/xdg/%1/%2.conf")
                             .arg(QLatin1String(Organization), QLatin1String(Application)),
                         QSettings::NativeFormat);
        readAsUtf8(system);
        if (namesFolder(system)) {
            return configFrom(system);
        }
    }
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QLatin1String(Organization),
                     QLatin1String(Application));
    readAsUtf8(system);
    return configFrom(system);
#endif
}

} // namespace journal
