// Fixtures of the spreadsheet suites: ZIP archives put together by hand
// (to say exactly what a hostile one claims), a member taken out of one, and
// LibreOffice run headless under a time limit.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace spreadsheet {

struct Member
{
    QString name;
    QByteArray data; // as it inflates
    bool deflated = true;
    qint64 claimedSize = -1; // the size the headers say; -1: the true one
    quint16 flags = 0;
    quint16 method = 0xffff; // 0xffff: stored or deflated, as above
    int level = Z_BEST_COMPRESSION;
};

inline void put16(QByteArray &out, quint32 value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

inline void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

inline void put64(QByteArray &out, quint64 value)
{
    put32(out, static_cast<quint32>(value));
    put32(out, static_cast<quint32>(value >> 32));
}

inline QByteArray rawDeflate(const QByteArray &data, int level = Z_BEST_COMPRESSION)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<int>(deflateBound(&s, static_cast<uLong>(data.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(static_cast<int>(s.total_out));
    deflateEnd(&s);
    return out;
}

// A ZIP archive of the members, its sizes in ZIP64 records when asked.
inline QByteArray zipOf(const std::vector<Member> &members, bool zip64 = false)
{
    QByteArray out;
    QByteArray directory;
    for (const Member &m : members) {
        const QByteArray packed = m.deflated ? rawDeflate(m.data, m.level) : m.data;
        const quint32 crc
            = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef *>(m.data.constData()),
                                         static_cast<uInt>(m.data.size())));
        const quint64 size = m.claimedSize >= 0 ? static_cast<quint64>(m.claimedSize)
                                                : static_cast<quint64>(m.data.size());
        const quint16 method = m.method != 0xffff ? m.method : (m.deflated ? 8 : 0);
        const QByteArray name = m.name.toUtf8();
        const auto offset = static_cast<quint64>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, m.flags);
        put16(out, method);
        put32(out, 0);
        put32(out, crc);
        put32(out, static_cast<quint32>(packed.size()));
        put32(out, static_cast<quint32>(std::min<quint64>(size, 0xffffffff)));
        put16(out, static_cast<quint32>(name.size()));
        put16(out, 0);
        out += name;
        out += packed;

        QByteArray extra;
        if (zip64) {
            put16(extra, 0x0001);
            put16(extra, 24);
            put64(extra, size);
            put64(extra, static_cast<quint64>(packed.size()));
            put64(extra, offset);
        }
        put32(directory, 0x02014b50);
        put16(directory, zip64 ? 45 : 20);
        put16(directory, zip64 ? 45 : 20);
        put16(directory, m.flags);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, zip64 ? 0xffffffff : static_cast<quint32>(packed.size()));
        put32(directory,
              zip64 ? 0xffffffff : static_cast<quint32>(std::min<quint64>(size, 0xffffffff)));
        put16(directory, static_cast<quint32>(name.size()));
        put16(directory, static_cast<quint32>(extra.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, zip64 ? 0xffffffff : static_cast<quint32>(offset));
        directory += name;
        directory += extra;
    }
    const auto directoryOffset = static_cast<quint64>(out.size());
    out += directory;
    const auto count = static_cast<quint64>(members.size());
    if (zip64) {
        const auto record = static_cast<quint64>(out.size());
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, static_cast<quint64>(directory.size()));
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64 ? 0xffff : static_cast<quint32>(count));
    put16(out, zip64 ? 0xffff : static_cast<quint32>(count));
    put32(out, zip64 ? 0xffffffff : static_cast<quint32>(directory.size()));
    put32(out, zip64 ? 0xffffffff : static_cast<quint32>(directoryOffset));
    put16(out, 0);
    return out;
}

// A member of an archive that zipOf or any sound writer made; none if it
// is not there.
inline std::optional<QByteArray> unzipMember(const QByteArray &zip, const QString &name)
{
    using Size = decltype(zip.size()); // int in Qt 5
    auto u16 = [&](Size at) {
        return static_cast<quint32>(static_cast<unsigned char>(zip[at]))
            | static_cast<quint32>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    auto u32 = [&](Size at) { return u16(at) | u16(at + 2) << 16; };
    const Size end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) {
        return std::nullopt;
    }
    Size at = static_cast<Size>(u32(end + 16));
    for (quint32 i = 0; i < u16(end + 10); ++i) {
        const quint32 method = u16(at + 10);
        const quint32 packed = u32(at + 20);
        const quint32 size = u32(at + 24);
        const quint32 nameLength = u16(at + 28);
        const auto local = static_cast<Size>(u32(at + 42));
        if (zip.mid(at + 46, nameLength) == name.toUtf8()) {
            const Size data = local + 30 + static_cast<Size>(u16(local + 26) + u16(local + 28));
            if (method == 0) {
                return zip.mid(data, packed);
            }
            QByteArray out(static_cast<int>(size), '\0');
            z_stream s;
            std::memset(&s, 0, sizeof s);
            inflateInit2(&s, -15);
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            s.avail_in = packed;
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = size;
            const int status = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            if (status != Z_STREAM_END) {
                return std::nullopt;
            }
            return out;
        }
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return std::nullopt;
}

// LibreOffice, headless, with a profile of its own (another instance on
// the machine is left alone), killed with all it started past its limit.
class Office
{
public:
    static constexpr int LimitSeconds = 120; // a first start makes the profile: slow

    explicit Office(const QString &profileFolder) : m_profile(profileFolder) { }

    static bool installed()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("timeout")).isEmpty();
    }

    // soffice --convert-to FILTER --outdir OUTDIR FILE; false and what it
    // said when it failed or did not end within the limit.
    bool convert(const QString &file, const QString &filter, const QString &outDir, QString *said,
                 const QString &inFilter = {})
    {
        QStringList arguments
            = {QStringLiteral("-k"),
               QStringLiteral("5"),
               QString::number(LimitSeconds),
               QStringLiteral("soffice"),
               QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_profile).toString(),
               QStringLiteral("--headless"),
               QStringLiteral("--norestore")};
        if (!inFilter.isEmpty()) {
            arguments << QStringLiteral("--infilter=") + inFilter;
        }
        arguments << QStringLiteral("--convert-to") << filter << QStringLiteral("--outdir")
                  << outDir << file;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // timeout ends the whole process group, soffice.bin included.
        process.start(QStringLiteral("timeout"), arguments);
        const bool ended = process.waitForFinished((LimitSeconds + 10) * 1000);
        *said = QString::fromLocal8Bit(process.readAll());
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
            *said += QStringLiteral(" (did not end)");
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    QString m_profile;
};

} // namespace spreadsheet
