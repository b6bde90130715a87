#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

namespace journal {

namespace {

constexpr auto Organization = "tamviron";
constexpr auto Application = "tamviron";
constexpr auto Group = "journal";
constexpr auto BankGroup = "bank";
constexpr auto BankKey = "file";

const QStringList &knownKeys()
{
    static const QStringList keys {QStringLiteral("folder"), QStringLiteral("student"),
                                   QStringLiteral("roster"), QStringLiteral("roster_only")};
    return keys;
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

// The keys of the [journal] group, checked: what is wrong is said, and the
// journal is on only where a folder is named by its full path.
Config checked(const QString &source, const QHash<QString, QString> &keys, QStringList problems)
{
    Config config;
    config.source = QDir::toNativeSeparators(source);
    config.problems = std::move(problems);
    const auto said = [&](const QString &problem) {
        config.problems << QStringLiteral("%1: %2").arg(config.source, problem);
    };
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (!knownKeys().contains(it.key())) {
            said(QStringLiteral("неизвестный ключ %1 в группе [journal] (ключи: %2)")
                     .arg(quoted(it.key()), knownKeys().join(QStringLiteral(", "))));
        }
    }
    if (keys.contains(QStringLiteral("folder"))) {
        const QString named = keys.value(QStringLiteral("folder"));
        config.folder = absoluteFolder(named);
        if (named.trimmed().isEmpty()) {
            said(QStringLiteral("ключ folder пуст: журнал выключен"));
        } else if (config.folder.isEmpty()) {
            said(QStringLiteral("папка %1 — не полный путь: журнал выключен").arg(quoted(named)));
        }
        config.on = !config.folder.isEmpty();
    }
    const QString student
        = keys.value(QStringLiteral("student"), QStringLiteral("ask")).trimmed().toLower();
    if (student == QLatin1String("account")) {
        config.student = StudentFrom::Account;
    } else if (student != QLatin1String("ask")) {
        said(QStringLiteral("student %1 — не ask и не account: имя спрашивается")
                 .arg(quoted(student)));
    }
    const QString roster = keys.value(QStringLiteral("roster"));
    if (!roster.trimmed().isEmpty()) {
        config.roster = absoluteFolder(roster);
        if (config.roster.isEmpty()) {
            said(QStringLiteral("список студентов %1 — не полный путь: имена набираются")
                     .arg(quoted(roster)));
        }
    }
    const QString rosterOnly
        = keys.value(QStringLiteral("roster_only"), QStringLiteral("false")).trimmed().toLower();
    if (rosterOnly == QLatin1String("true") || rosterOnly == QLatin1String("yes")
        || rosterOnly == QLatin1String("1")) {
        config.rosterOnly = !config.roster.isEmpty();
    } else if (rosterOnly != QLatin1String("false") && rosterOnly != QLatin1String("no")
               && rosterOnly != QLatin1String("0")) {
        said(QStringLiteral("roster_only %1 — не true и не false: false").arg(quoted(rosterOnly)));
    }
    return config;
}

// The [bank] group's keys, checked into the configuration.
void checkBank(Config &config, const QHash<QString, QString> &keys)
{
    const auto said = [&](const QString &problem) {
        config.problems << QStringLiteral("%1: %2").arg(config.source, problem);
    };
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key() != QLatin1String(BankKey)) {
            said(QStringLiteral("неизвестный ключ %1 в группе [bank] (ключ: file)")
                     .arg(quoted(it.key())));
        }
    }
    const QString named = keys.value(QLatin1String(BankKey));
    if (!keys.contains(QLatin1String(BankKey))) {
        return;
    }
    config.bankFile = absoluteFolder(named);
    if (named.trimmed().isEmpty()) {
        said(QStringLiteral("ключ file в группе [bank] пуст: встроенный банк"));
    } else if (config.bankFile.isEmpty()) {
        said(QStringLiteral("файл банка %1 — не полный путь: встроенный банк").arg(quoted(named)));
    }
}

#ifdef Q_OS_WIN
// A registry key's values; Qt 6 reads them as they are.
QHash<QString, QString> groupOf(QSettings &settings, const char *group)
{
    QHash<QString, QString> keys;
    settings.beginGroup(QLatin1String(group));
    const QStringList names = settings.childKeys();
    for (const QString &name : names) {
        keys.insert(name, settings.value(name).toString());
    }
    settings.endGroup();
    return keys;
}

Config configFromSettings(QSettings &settings)
{
    Config config = checked(settings.fileName(), groupOf(settings, Group), {});
    checkBank(config, groupOf(settings, BankGroup));
    return config;
}
#endif

} // namespace

QString absoluteFolder(const QString &folder)
{
    const QString path = QDir::fromNativeSeparators(folder.trimmed());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return {};
    }
    return QDir::cleanPath(path);
}

// Read as the administrator wrote it, line by line, not through QSettings:
// to Qt a backslash starts an escape (a Windows administrator writes
// C:\journal or \\server\share), a comma makes a list, and a group or key
// it does not know would pass unsaid.
Config configFromFile(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        return checked(path, {}, {});
    }
    const QString source = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return checked(path, {},
                       {QStringLiteral("%1 не читается (%2): журнал выключен")
                            .arg(source, file.errorString())});
    }
    // An administrator's file of settings is small; more is not one.
    QByteArray bytes = file.read(1024 * 1024);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QStringList problems;
    const auto said = [&](const QString &problem) {
        problems << QStringLiteral("%1: %2").arg(source, problem);
    };
    QHash<QString, QString> keys;
    QHash<QString, QString> bankKeys;
    bool hasGroup = false;
    bool hasBank = false;
    QString group;
    bool inGroup = false; // before any group: none
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (decltype(lines.size()) n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2).trimmed();
            inGroup = true;
            if (group == QLatin1String(Group)) {
                hasGroup = true;
            } else if (group == QLatin1String(BankGroup)) {
                hasBank = true;
            } else {
                said(QStringLiteral("группа [%1] не читается: настройки журнала — в группе "
                                    "[journal], банка — в группе [bank]")
                         .arg(group));
            }
            continue;
        }
        const auto equals = line.indexOf(u'=');
        if (equals <= 0) {
            said(QStringLiteral("строка %1 (%2) — не [группа] и не ключ=значение")
                     .arg(n + 1)
                     .arg(quoted(line.left(80))));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
            value = value.mid(1, value.size() - 2);
        }
        if (!inGroup) {
            said(QStringLiteral("ключ %1 вне группы [journal] не читается").arg(quoted(key)));
        } else if (group == QLatin1String(Group)) {
            if (keys.contains(key)) {
                said(QStringLiteral("ключ %1 задан дважды: взято последнее").arg(quoted(key)));
            }
            keys.insert(key, value);
        } else if (group == QLatin1String(BankGroup)) {
            if (bankKeys.contains(key)) {
                said(QStringLiteral("ключ %1 задан дважды: взято последнее").arg(quoted(key)));
            }
            bankKeys.insert(key, value);
        }
    }
    // A file of the bank alone turns the journal off on purpose.
    if (!hasGroup && !hasBank) {
        said(QStringLiteral("нет группы [journal]: журнал выключен"));
    }
    Config config = checked(path, keys, problems);
    checkBank(config, bankKeys);
    return config;
}

QStringList systemConfigFiles()
{
#ifdef Q_OS_WIN
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/tamviron.ini")};
#else
    const QString file = QStringLiteral("/%1/%2.conf")
                             .arg(QLatin1String(Organization), QLatin1String(Application));
    QStringList files {QStringLiteral("/etc/xdg") + file};
#ifdef TAMVIRON_SYSCONF_XDG
    // A build installed by hand (/usr/local) reads its own folder too.
    const QString own = QDir::cleanPath(QStringLiteral(TAMVIRON_SYSCONF_XDG) + file);
    if (own != files.first()) {
        files << own;
    }
#endif
    return files;
#endif
}

Config configFromFiles(const QStringList &files)
{
    Config first;
    bool found = false;
    QStringList problems;
    QString bankFile;
    for (const QString &path : files) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        Config config = configFromFile(path);
        if (bankFile.isEmpty()) {
            bankFile = config.bankFile;
        }
        if (config.on) {
            config.problems = problems + config.problems;
            config.bankFile = bankFile;
            return config;
        }
        problems += config.problems;
        if (!found) {
            first = config;
            found = true;
        }
    }
    first.problems = problems;
    first.bankFile = bankFile;
    return first;
}

Config systemConfig()
{
#ifdef Q_OS_WIN
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope,
                          QLatin1String(Organization), QLatin1String(Application));
        if (machine.contains(QStringLiteral("journal/folder"))
            || machine.contains(QStringLiteral("bank/file"))) {
            return configFromSettings(machine);
        }
    }
#endif
    // Only the system's own files: no XDG_CONFIG_DIRS, no file of a user's.
    return configFromFiles(systemConfigFiles());
}

} // namespace journal
