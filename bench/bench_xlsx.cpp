// The spreadsheet files' costs: a roster of growing size read back, the
// hostile files the reader refuses (how long refusing takes), and a group's
// sheet written. One line of key=value figures per case, the median of
// five runs.
//
// Usage: bench_xlsx (offscreen unless told)
#include "journal/xlsxread.h"
#include "journalview/sheetxlsx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

QByteArray roster(const QString &folder, int students)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/roster.xlsx"));
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "Группа", nullptr);
    worksheet_write_string(sheet, 0, 1, "Фамилия", nullptr);
    worksheet_write_string(sheet, 0, 2, "Имя", nullptr);
    worksheet_write_string(sheet, 0, 3, "Отчество", nullptr);
    worksheet_write_string(sheet, 0, 4, "Номер зачётки", nullptr);
    for (int s = 1; s <= students; ++s) {
        const auto row = static_cast<lxw_row_t>(s);
        const QByteArray group = "ИБ-" + QByteArray::number(20 + s % 7);
        const QByteArray surname = "Студентова" + QByteArray::number(s);
        worksheet_write_string(sheet, row, 0, group.constData(), nullptr);
        worksheet_write_string(sheet, row, 1, surname.constData(), nullptr);
        worksheet_write_string(sheet, row, 2, "Анна", nullptr);
        worksheet_write_string(sheet, row, 3, "Петровна", nullptr);
        worksheet_write_number(sheet, row, 4, 20230000 + s, nullptr);
    }
    workbook_close(book);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A ZIP whose only member, xl/worksheets/sheet1.xml, claims 1000 bytes and
// inflates to size bytes: the data deflated in pieces, never held whole.
QByteArray lyingMember(qint64 size, bool random)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    deflateInit2(&s, random ? 1 : 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray piece(1 << 20, 'x');
    quint32 seed = 1;
    QByteArray packed;
    QByteArray buffer(1 << 16, '\0');
    for (qint64 done = 0; done < size; done += piece.size()) {
        if (random) {
            for (char &c : piece) {
                seed = seed * 1103515245u + 12345u;
                c = static_cast<char>('0' + (seed >> 16) % 10);
            }
        }
        s.next_in = reinterpret_cast<Bytef *>(piece.data());
        s.avail_in = static_cast<uInt>(piece.size());
        const bool last = done + piece.size() >= size;
        int status = Z_OK;
        do {
            s.next_out = reinterpret_cast<Bytef *>(buffer.data());
            s.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(buffer.constData(), buffer.size() - static_cast<int>(s.avail_out));
        } while (s.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&s);
    const QByteArray name = "xl/worksheets/sheet1.xml";
    QByteArray out;
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 8, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, static_cast<quint32>(packed.size()), 4);
    put(out, 1000, 4);
    put(out, static_cast<quint32>(name.size()), 2);
    put(out, 0, 2);
    out += name + packed;
    const auto directory = static_cast<quint32>(out.size());
    put(out, 0x02014b50, 4);
    put(out, 20, 2);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 8, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, static_cast<quint32>(packed.size()), 4);
    put(out, 1000, 4);
    put(out, static_cast<quint32>(name.size()), 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    out += name;
    const auto directorySize = static_cast<quint32>(out.size()) - directory;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, directorySize, 4);
    put(out, directory, 4);
    put(out, 0, 2);
    return out;
}

journal::Sheet groupOf(int students, int works, journal::Roster *roster)
{
    journal::Sheet sheet;
    sheet.options.group = QStringLiteral("ИБ-21");
    for (int w = 1; w <= works; ++w) {
        sheet.works.push_back(w);
    }
    sheet.totals.resize(static_cast<std::size_t>(works));
    for (int s = 0; s < students; ++s) {
        roster->entries.push_back({QStringLiteral("ИБ-21"), QStringLiteral("Студентова%1").arg(s),
                                   QStringLiteral("Анна"), QStringLiteral("Петровна")});
        journal::SheetRow row;
        row.rosterEntry = s;
        row.name = roster->entries.back().fullName();
        for (int w = 0; w < works; ++w) {
            journal::SheetCell cell;
            cell.attempts = 1 + (s + w) % 3;
            cell.grade = (s + w) % 4;
            cell.day = QDate(2026, 12, 1 + w % 28);
            cell.passed = cell.grade <= 2;
            row.cells.push_back(cell);
        }
        sheet.rows.push_back(std::move(row));
    }
    sheet.students = students;
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const int students : {100, 1000, 10000, 100000}) {
        const QByteArray bytes = roster(dir.path(), students);
        std::size_t rows = 0;
        const double ms = medianMs([&] {
            QString error;
            rows = journal::xlsxRows(bytes, &error).value_or(std::vector<QStringList>()).size();
        });
        std::printf("case=roster students=%d bytes=%lld rows=%zu read_ms=%.2f\n", students,
                    static_cast<long long>(bytes.size()), rows, ms);
    }
    const struct
    {
        const char *name;
        qint64 size;
        bool random;
    } hostile[] = {{"bomb_200MB", 200LL << 20, false}, {"past_cap_70MB", 70LL << 20, true}};
    for (const auto &h : hostile) {
        const QByteArray bytes = lyingMember(h.size, h.random);
        QString error;
        const double ms = medianMs([&] { journal::xlsxRows(bytes, &error); });
        std::printf("case=%s bytes=%lld refuse_ms=%.2f error=\"%s\"\n", h.name,
                    static_cast<long long>(bytes.size()), ms, qPrintable(error));
    }
    for (const auto &[students, works] : {std::pair {30, 10}, std::pair {250, 18}}) {
        journal::Roster roster;
        const journal::Sheet sheet = groupOf(students, works, &roster);
        const QString path = dir.filePath(QStringLiteral("ведомость.xlsx"));
        QString error;
        bool ok = true;
        const double ms
            = medianMs([&] { ok = ok && journalview::sheetXlsx(path, sheet, roster, {}, &error); });
        std::printf("case=sheet students=%d works=%d ok=%d bytes=%lld write_ms=%.2f\n", students,
                    works, ok, static_cast<long long>(QFile(path).size()), ms);
    }
    return 0;
}
