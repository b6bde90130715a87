// The index's form weighed: a folder's reading kept as the program's own
// index file, and as an SQLite database of a row a file (every field of the
// record a column, its questions one blob), written and read back into a
// reading's blocks. Prints the bytes and the milliseconds of each.
//
//   bench_index_form FOLDER [RUNS]
#include "journal/index.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(1);
    }
}

void bindText(sqlite3_stmt *s, int at, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *s, int at)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, at)),
                             sqlite3_column_bytes(s, at));
}

constexpr const char *Columns = "name, size, modified, changed, inode, owner, id, version, bank, "
                                "computer, account, student, grp, roster_group, roster_surname, "
                                "roster_name, roster_patronymic, work, title, started, "
                                "started_offset, ended, ended_offset, ended_by, right, wrong, "
                                "grade, checks, questions";

void writeSqlite(const journal::FolderState &state, const QString &path)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    exec(db,
         "CREATE TABLE files (name BLOB PRIMARY KEY, size INTEGER, modified INTEGER, "
         "changed INTEGER, inode INTEGER, owner INTEGER, id TEXT, version TEXT, bank TEXT, "
         "computer TEXT, account TEXT, student TEXT, grp TEXT, roster_group TEXT, "
         "roster_surname TEXT, roster_name TEXT, roster_patronymic TEXT, work INTEGER, "
         "title TEXT, started INTEGER, started_offset INTEGER, ended INTEGER, "
         "ended_offset INTEGER, ended_by INTEGER, right INTEGER, wrong INTEGER, grade TEXT, "
         "checks TEXT, questions BLOB) WITHOUT ROWID");
    exec(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO files (") + Columns
        + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    for (const journal::FileState &file : state.files) {
        if (file.block == journal::FileState::None) {
            continue;
        }
        const journal::RecordRef ref = state.blocks[file.block]->at(file.item);
        const journal::Record r = ref.record();
        const std::string_view name = state.nameOf(file);
        sqlite3_bind_blob(insert, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, file.stamp.size);
        sqlite3_bind_int64(insert, 3, file.stamp.modified);
        sqlite3_bind_int64(insert, 4, file.stamp.changed);
        sqlite3_bind_int64(insert, 5, qint64(file.stamp.inode));
        sqlite3_bind_int64(insert, 6, file.owner);
        const QString *texts[] = {&r.id,          &r.version,          &r.bankDate,
                                  &r.computer,    &r.account,          &r.student,
                                  &r.group,       &r.roster.group,     &r.roster.surname,
                                  &r.roster.name, &r.roster.patronymic};
        int at = 7;
        for (const QString *text : texts) {
            bindText(insert, at++, *text);
        }
        sqlite3_bind_int(insert, at++, r.work);
        bindText(insert, at++, r.title);
        sqlite3_bind_int64(insert, at++, r.started.toMSecsSinceEpoch());
        sqlite3_bind_int(insert, at++, r.started.offsetFromUtc());
        sqlite3_bind_int64(insert, at++, r.ended.toMSecsSinceEpoch());
        sqlite3_bind_int(insert, at++, r.ended.offsetFromUtc());
        sqlite3_bind_int(insert, at++, int(r.endedBy));
        sqlite3_bind_int(insert, at++, r.right);
        sqlite3_bind_int(insert, at++, r.wrong);
        bindText(insert, at++, r.grade);
        bindText(insert, at++, ref.checks().join(u'\n'));
        QByteArray questions;
        QDataStream out(&questions, QIODevice::WriteOnly);
        for (int i = 0; i < ref.questionCount(); ++i) {
            const journal::QuestionRef q = ref.question(i);
            // The bank's answers by their place, as the own index has them.
            qint8 field = -1;
            for (int f = 0; f < 4 && field < 0; ++f) {
                const QString *bank = journal::bankAnswer(q.work, q.number, f);
                field = bank && *bank == *q.answer ? qint8(f) : qint8(-1);
            }
            out << qint16(q.work) << qint16(q.number) << q.timedOut << q.right << qint8(q.keyMark)
                << q.seconds << field;
            if (field < 0) {
                out << *q.answer;
            }
        }
        sqlite3_bind_blob(insert, at++, questions.constData(), int(questions.size()),
                          SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Read back as a reading holds records: one block, each text once.
std::size_t readSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + Columns + " FROM files ORDER BY name";
    sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr);
    journal::RecordBlock block;
    std::vector<journal::FileStamp> stamps;
    while (sqlite3_step(select) == SQLITE_ROW) {
        journal::FileStamp stamp;
        stamp.size = sqlite3_column_int64(select, 1);
        stamp.modified = sqlite3_column_int64(select, 2);
        stamp.changed = sqlite3_column_int64(select, 3);
        stamp.inode = quint64(sqlite3_column_int64(select, 4));
        stamps.push_back(stamp);
        journal::Record r;
        QString *texts[] = {&r.id,          &r.version,          &r.bankDate,
                            &r.computer,    &r.account,          &r.student,
                            &r.group,       &r.roster.group,     &r.roster.surname,
                            &r.roster.name, &r.roster.patronymic};
        int at = 6;
        for (QString *text : texts) {
            *text = columnText(select, at++);
        }
        r.work = sqlite3_column_int(select, at++);
        r.title = columnText(select, at++);
        const qint64 started = sqlite3_column_int64(select, at++);
        r.started = QDateTime::fromMSecsSinceEpoch(started, Qt::OffsetFromUTC,
                                                   sqlite3_column_int(select, at++));
        const qint64 ended = sqlite3_column_int64(select, at++);
        r.ended = QDateTime::fromMSecsSinceEpoch(ended, Qt::OffsetFromUTC,
                                                 sqlite3_column_int(select, at++));
        r.endedBy = static_cast<journal::Ending>(sqlite3_column_int(select, at++));
        r.right = sqlite3_column_int(select, at++);
        r.wrong = sqlite3_column_int(select, at++);
        r.grade = columnText(select, at++);
        const QString checks = columnText(select, at++);
        const QByteArray questions(static_cast<const char *>(sqlite3_column_blob(select, at)),
                                   sqlite3_column_bytes(select, at));
        QDataStream in(questions);
        QVarLengthArray<signed char, 8> marks;
        while (!in.atEnd()) {
            journal::Question q;
            qint16 work = 0, number = 0;
            qint8 mark = 0;
            qint8 field = -1;
            in >> work >> number >> q.timedOut >> q.right >> mark >> q.seconds >> field;
            q.work = work;
            q.number = number;
            if (field >= 0) {
                q.answer = *journal::bankAnswer(work, number, field);
            } else {
                in >> q.answer;
            }
            marks.push_back(mark);
            r.questions.append(q);
        }
        const QByteArray name(static_cast<const char *>(sqlite3_column_blob(select, 0)),
                              sqlite3_column_bytes(select, 0));
        block.addChecked(r, name, marks, checks.isEmpty() ? QStringList() : checks.split(u'\n'));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    block.seal();
    return block.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: bench_index_form FOLDER [RUNS]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const journal::Reading reading = journal::readFolder(folder);
    if (!reading.state) {
        std::fputs("the folder could not be read\n", stderr);
        return 1;
    }
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.index"));
    const QString lite = dir.filePath(QStringLiteral("index.sqlite"));
    std::vector<double> ownWrite, ownRead, liteWrite, liteRead;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            QFile file(own);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            journal::writeIndex(*reading.state, &file);
        }
        ownWrite.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        {
            QFile file(own);
            file.open(QIODevice::ReadOnly);
            if (!journal::readIndex(&file, folder)) {
                std::fputs("the index did not read back\n", stderr);
                return 1;
            }
        }
        ownRead.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        writeSqlite(*reading.state, lite);
        liteWrite.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (readSqlite(lite)
            != reading.entries.size() + std::size_t(reading.count(journal::Problem::Duplicate))
                + std::size_t(reading.count(journal::Problem::Conflict))) {
            std::fputs("the database did not read back\n", stderr);
        }
        liteRead.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("records=%zu own_bytes=%lld own_write_ms=%.1f own_read_ms=%.1f sqlite_bytes=%lld "
                "sqlite_write_ms=%.1f sqlite_read_ms=%.1f\n",
                reading.entries.size(), QFile(own).size(), median(ownWrite), median(ownRead),
                QFile(lite).size(), median(liteWrite), median(liteRead));
    return 0;
}
