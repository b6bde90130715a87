/*
 * Turns the bytes of an XLSX workbook into rows of text taken from one worksheet. xlsxRows drives
 * it: Zip indexes the archive in memory and unpacks the parts asked for by name, PartReader walks
 * the XML of each, and SheetReader gathers the filled cells and then lays them out as rows. The
 * order matters: the archive is opened before any part is read, and the shared strings are loaded
 * before the sheet, whose cells refer to them by index. Failures travel up as a false or empty
 * result with the reason in an error string, and limits on sizes, depth and counts are checked
 * along the way.
 */
#include "xlsxread.h"

#include <QHash>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace journal {

namespace {

// The file may come from a share that students write to: whatever it
// claims, reading it takes bounded memory and time.
constexpr int MaxMembers = 20000;
constexpr qint64 MaxMemberSize = 64LL << 20; // inflated, each member read
constexpr qint64 MaxTotalSize = 256LL << 20; // inflated, all members read together
constexpr qint64 RatioCheckedFrom = 4LL << 20; // below this any ratio passes
constexpr qint64 MaxRatio = 1000; // inflated to compressed, above RatioCheckedFrom
constexpr int MaxXmlDepth = 64; // the deepest of these parts needs 8
constexpr qint64 MaxCells = 1000000; // of the rows given back, gaps included
constexpr int MaxColumn = 16384; // XFD, as far as Excel goes
constexpr int MaxRow = 1048576;

using Size = decltype(QString().size()); // int in Qt 5

// Little-endian, whatever the machine: bytes 34 12 give 0x1234. The cast to unsigned matters
// because plain char may be signed, and a byte from 0x80 up would then spread its sign over the
// higher bits. Bounds are the caller's business here, as in u32 and u64.
quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint16>(b[0] | (b[1] << 8));
}

quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // Each byte is widened to 32 unsigned bits before its shift; as an int, a top byte of 0x80 or
    // more would be shifted into the sign.
    return static_cast<quint32>(b[0]) | static_cast<quint32>(b[1]) << 8
        | static_cast<quint32>(b[2]) << 16 | static_cast<quint32>(b[3]) << 24;
}

quint64 u64(const char *p)
{
    return static_cast<quint64>(u32(p)) | static_cast<quint64>(u32(p + 4)) << 32;
}

// One entry as the central directory gives it, with ZIP64 values already put in place. The sizes
// and the CRC are the archive's claims until Zip::read has compared them with the bytes.
struct Member
{
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 packedSize = 0;
    quint64 size = 0;
    quint64 localOffset = 0;
};

// An index over an archive held in memory. open() must succeed before find() or read() is of use;
// the pointers find() returns point into m_members and stay good as long as nothing is added to
// it, which only open() does.
class Zip
{
public:
    explicit Zip(const QByteArray &bytes) : m_bytes(bytes) { }

    bool open(QString *error);
    // The member under this name, any case, as OPC part names are compared.
    const Member *find(const QString &name) const;
    // Gives the unpacked bytes once length and CRC both match the entry; otherwise nullopt with
    // the reason in error. Each call unpacks afresh and counts towards MaxTotalSize again.
    std::optional<QByteArray> read(const Member &member, QString *error);

private:
    bool readDirectory(qint64 eocd, QString *error);
    bool inflateMember(const char *data, qint64 packed, const Member &member, QByteArray *out,
                       QString *error);

    // Not a copy: the bytes must outlive this object.
    const QByteArray &m_bytes;
    std::vector<Member> m_members;
    // Lower-cased name to index in m_members.
    QHash<QString, int> m_byName;
    // Bytes unpacked so far by all calls of read(), held against MaxTotalSize.
    qint64 m_inflated = 0;
};

bool Zip::open(QString *error)
{
    const qint64 size = m_bytes.size();
    const char *data = m_bytes.constData();
    // The end record is the last thing in the file, less a comment of up to
    // 64 KiB: look for its signature from the end back.
    const qint64 lowest = std::max<qint64>(0, size - 22 - 0xffff);
    // The record is 22 bytes before its comment, so a shorter file never enters the loop. The
    // signature alone could also turn up inside a comment, so the comment length found with it
    // must fit in the file as well.
    for (qint64 at = size - 22; at >= lowest; --at) {
        if (u32(data + at) == 0x06054b50 && at + 22 + u16(data + at + 20) <= size) {
            return readDirectory(at, error);
        }
    }
    *error = QStringLiteral("not a ZIP archive, or a truncated one (no end of central directory)");
    return false;
}

bool Zip::readDirectory(qint64 eocd, QString *error)
{
    const char *data = m_bytes.constData();
    const qint64 size = m_bytes.size();
    quint64 count = u16(data + eocd + 10);
    quint64 directorySize = u32(data + eocd + 12);
    quint64 directoryOffset = u32(data + eocd + 16);
    qint64 directoryEnd = eocd;
    // ZIP64: the real figures are in a record the locator before the end points to.
    if ((count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff)
        && eocd >= 20 && u32(data + eocd - 20) == 0x07064b50) {
        const quint64 at = u64(data + eocd - 20 + 8);
        // The first test keeps the subtraction in the second from going below zero, which as an
        // unsigned number would let any offset through. The record's fixed part is 56 bytes and
        // has to end before the locator.
        if (eocd - 20 < 56 || at > static_cast<quint64>(eocd - 20 - 56)
            || u32(data + at) != 0x06064b50) {
            *error = QStringLiteral("damaged ZIP64 end of central directory");
            return false;
        }
        count = u64(data + at + 32);
        directorySize = u64(data + at + 40);
        directoryOffset = u64(data + at + 48);
        // With ZIP64 the directory ends where this record starts, not at the classic end record.
        directoryEnd = static_cast<qint64>(at);
    }
    // Checked before the loop, so a made-up 64-bit count costs neither time nor memory.
    if (count > MaxMembers) {
        *error = QStringLiteral("too many members in the archive (%1)").arg(count);
        return false;
    }
    // Past this test the size is no more than the file's, so the cast to a signed number and the
    // subtraction below cannot overflow.
    if (directorySize > static_cast<quint64>(directoryEnd)) {
        *error = QStringLiteral("damaged ZIP central directory (size)");
        return false;
    }
    // Bytes in front of the archive (a self-extracting stub) shift every
    // offset: the directory ends where the end record starts.
    const qint64 start = directoryEnd - static_cast<qint64>(directorySize);
    if (directoryOffset > static_cast<quint64>(start)) {
        *error = QStringLiteral("damaged ZIP central directory (offset)");
        return false;
    }
    // For example, a directory of 200 bytes ending at 1000 starts at 800; if the record says 700,
    // there are 100 bytes in front, and a member said to be at 0 is really at 100.
    const qint64 shift = start - static_cast<qint64>(directoryOffset);

    qint64 at = start;
    for (quint64 i = 0; i < count; ++i) {
        // An entry has 46 fixed bytes, then its name, extra fields and comment. The fixed part
        // must fit before its lengths are read, and the whole entry before the name and extra
        // fields are.
        if (at + 46 > directoryEnd || u32(data + at) != 0x02014b50) {
            *error = QStringLiteral("damaged ZIP central directory (entry %1)").arg(i);
            return false;
        }
        Member member;
        member.flags = u16(data + at + 8);
        member.method = u16(data + at + 10);
        member.crc = u32(data + at + 16);
        member.packedSize = u32(data + at + 20);
        member.size = u32(data + at + 24);
        const int nameLength = u16(data + at + 28);
        const int extraLength = u16(data + at + 30);
        const int commentLength = u16(data + at + 32);
        member.localOffset = u32(data + at + 42);
        const qint64 next = at + 46 + nameLength + extraLength + commentLength;
        if (next > directoryEnd) {
            *error = QStringLiteral("damaged ZIP central directory (entry %1)").arg(i);
            return false;
        }
        const char *name = data + at + 46;
        // Names are UTF-8 (flag 11) or, from old writers, IBM 437; a
        // workbook's own parts are ASCII either way.
        member.name
            = QString::fromUtf8(name, nameLength).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // ZIP64 sizes and offset, in the order the fields are saturated.
        const char *extra = name + nameLength;
        // Extra fields are a run of id, length and data. One that claims more than is left ends
        // the scan without failing the entry, which keeps the values read so far.
        for (int e = 0; e + 4 <= extraLength;) {
            const int id = u16(extra + e);
            const int length = u16(extra + e + 2);
            if (e + 4 + length > extraLength) {
                break;
            }
            if (id == 0x0001) {
                const char *field = extra + e + 4;
                int left = length;
                auto take = [&](quint64 *value) {
                    // Only a saturated value has a 64-bit one in the field, and those present are
                    // packed together. If the offset alone is saturated, the first 8 bytes are the
                    // offset, so a value that is not saturated must not use any up.
                    if (*value == 0xffffffff && left >= 8) {
                        *value = u64(field);
                        field += 8;
                        left -= 8;
                    }
                };
                take(&member.size);
                take(&member.packedSize);
                take(&member.localOffset);
            }
            e += 4 + length;
        }
        // Tested before the shift is added: both terms are then at most the file's size, and
        // neither this sum nor the additions in read() can wrap around.
        if (member.localOffset > static_cast<quint64>(size)) {
            *error = QStringLiteral("damaged ZIP entry %1 (offset)").arg(member.name);
            return false;
        }
        member.localOffset += static_cast<quint64>(shift);
        const QString key = member.name.toLower();
        // Of several members whose names differ at most in case, the first is the one find()
        // gives; the later ones stay in m_members but cannot be reached by name.
        if (!m_byName.contains(key)) {
            m_byName.insert(key, static_cast<int>(m_members.size()));
        }
        m_members.push_back(std::move(member));
        at = next;
    }
    return true;
}

const Member *Zip::find(const QString &name) const
{
    const auto it = m_byName.constFind(name.toLower());
    return it == m_byName.constEnd() ? nullptr : &m_members[static_cast<std::size_t>(*it)];
}

std::optional<QByteArray> Zip::read(const Member &member, QString *error)
{
    const char *data = m_bytes.constData();
    const quint64 size = static_cast<quint64>(m_bytes.size());
    if (member.flags & 0x0001) {
        *error = QStringLiteral("%1 is encrypted").arg(member.name);
        return std::nullopt;
    }
    // Refuses on the claimed size before anything is allocated. It also keeps the size within an
    // int, which the casts for QByteArray rely on.
    if (member.size > static_cast<quint64>(MaxMemberSize)) {
        *error = QStringLiteral("%1 is too large (%2 bytes)").arg(member.name).arg(member.size);
        return std::nullopt;
    }
    const quint64 local = member.localOffset;
    if (local + 30 > size || u32(data + local) != 0x04034b50) {
        *error = QStringLiteral("damaged ZIP entry %1 (local header)").arg(member.name);
        return std::nullopt;
    }
    // The data starts after the local header's own name and extra field. Their lengths are taken
    // from here and not from the directory, since the two extra fields may differ in length.
    const quint64 begin = local + 30 + u16(data + local + 26) + u16(data + local + 28);
    // The order counts: begin is compared first, because size - begin would wrap to a huge number
    // if begin were past the end.
    if (begin > size || member.packedSize > size - begin) {
        *error = QStringLiteral("%1 is cut short").arg(member.name);
        return std::nullopt;
    }
    const char *packed = data + begin;
    const auto packedSize = static_cast<qint64>(member.packedSize);
    QByteArray out;
    // Stored as is, so both sizes must agree and the total can be checked before the copy is made.
    if (member.method == 0) {
        if (member.packedSize != member.size) {
            *error = QStringLiteral("damaged ZIP entry %1 (sizes)").arg(member.name);
            return std::nullopt;
        }
        if (m_inflated + packedSize > MaxTotalSize) {
            *error = QStringLiteral("the archive's members are too large together");
            return std::nullopt;
        }
        out = QByteArray(packed, static_cast<int>(packedSize));
    } else if (member.method == 8) {
        if (!inflateMember(packed, packedSize, member, &out, error)) {
            return std::nullopt;
        }
    } else {
        *error = QStringLiteral("%1 is compressed by method %2, which is not read")
                     .arg(member.name)
                     .arg(member.method);
        return std::nullopt;
    }
    // Counted before the checks below, so a member that then fails them has still used up its
    // share of the total.
    m_inflated += out.size();
    // The check that a damaged byte anywhere in the member is found.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qint64 done = 0; done < out.size();) {
        // zlib takes the length as a uInt, hence the pieces.
        const auto piece = static_cast<uInt>(std::min<qint64>(out.size() - done, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(out.constData() + done), piece);
        done += piece;
    }
    if (static_cast<quint32>(crc) != member.crc) {
        *error = QStringLiteral("%1 is damaged (CRC)").arg(member.name);
        return std::nullopt;
    }
    // For a deflated member this is where the claimed size is first compared with the real one;
    // inflateMember uses the claim just to choose its buffer.
    if (static_cast<quint64>(out.size()) != member.size) {
        *error = QStringLiteral("damaged ZIP entry %1 (sizes)").arg(member.name);
        return std::nullopt;
    }
    return out;
}

bool Zip::inflateMember(const char *data, qint64 packed, const Member &member, QByteArray *out,
                        QString *error)
{
    z_stream stream;
    // Zeroed pointers make zlib use its own allocator, and it wants next_in and avail_in set
    // before the start.
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits mean raw deflate data without zlib's header and checksum, which is how
    // ZIP stores it; 15 is the largest window.
    if (inflateInit2(&stream, -15) != Z_OK) {
        *error = QStringLiteral("zlib could not start");
        return false;
    }
    // The member's own size, as far as it is believable, is allocated at
    // once; a member that inflates past it fails the size check anyway.
    const qint64 limit = std::min(MaxMemberSize, MaxTotalSize - m_inflated);
    // The extra byte is what makes an overrun visible: a member of exactly limit bytes leaves it
    // unused, a longer one fills it and so exceeds the limit.
    qint64 capacity = std::min<qint64>(static_cast<qint64>(member.size) + 1, limit + 1);
    capacity = std::max<qint64>(capacity, 4096);
    // The first buffer also depends on the bytes really there: 1000 packed bytes claiming 60 MB
    // start with 1000 * 8 + 4096 = 12096 bytes. It is at least 4096, so doubling it later does
    // make it grow.
    out->resize(static_cast<int>(std::min<qint64>(capacity, packed * 8 + 4096)));
    qint64 produced = 0;
    qint64 consumed = 0;
    int status = Z_OK;
    QString failure;
    while (status != Z_STREAM_END) {
        // The buffer is full but the stream has not ended: give up if the limit is passed,
        // otherwise double the buffer, up to one byte over the limit.
        if (produced == out->size()) {
            if (produced > limit) {
                failure = limit == MaxMemberSize
                    ? QStringLiteral("%1 inflates past %2 MB")
                          .arg(member.name)
                          .arg(MaxMemberSize >> 20)
                    : QStringLiteral("the archive's members are too large together");
                break;
            }
            out->resize(static_cast<int>(std::min(limit + 1, produced * 2)));
        }
        // Input is handed over in pieces of 1 MB at most, the next when zlib has used up the last.
        // Once all is consumed, avail_in stays 0 and a stream without its end shows as
        // Z_BUF_ERROR.
        if (stream.avail_in == 0 && consumed < packed) {
            const auto piece = static_cast<uInt>(std::min<qint64>(packed - consumed, 1 << 20));
            // zlib's next_in may be declared without const; inflate does not write to its input.
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + consumed));
            stream.avail_in = piece;
            consumed += piece;
        }
        // At most 1 MB is written per round, so the ratio is looked at again after each of them,
        // however large the buffer is.
        const auto room = static_cast<uInt>(std::min<qint64>(out->size() - produced, 1 << 20));
        stream.next_out = reinterpret_cast<Bytef *>(out->data() + produced);
        stream.avail_out = room;
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // With room to write, no progress means the input has run out.
        if (status == Z_BUF_ERROR) {
            failure = QStringLiteral("%1 is cut short").arg(member.name);
            break;
        }
        if (status != Z_OK && status != Z_STREAM_END) {
            failure
                = QStringLiteral("%1 is damaged (%2)")
                      .arg(member.name, QString::fromLatin1(stream.msg ? stream.msg : "inflate"));
            break;
        }
        // A bomb is told by what a byte of it becomes, once it is large.
        const auto taken = std::max<qint64>(static_cast<qint64>(stream.total_in), 1);
        // For example, 5 MB out of 4096 bytes is refused, as 5242880 is more than 1000 * 4096 =
        // 4096000. Small parts of repetitive XML may well go over the ratio, hence the threshold.
        if (produced > RatioCheckedFrom && produced > MaxRatio * taken) {
            failure = QStringLiteral("%1 inflates more than %2 times: not a workbook's part")
                          .arg(member.name)
                          .arg(MaxRatio);
            break;
        }
    }
    // Every way out of the loop is a break, so zlib's state is released here on success and on
    // failure alike.
    inflateEnd(&stream);
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    // Cuts off the unused tail, so that out.size() in read() is the number of bytes really
    // produced.
    out->resize(static_cast<int>(produced));
    return true;
}

// --- The parts' XML ------------------------------------------------------------

// A part's reader that refuses what no workbook has: a DTD (and so any
// entity of its own), nesting past MaxXmlDepth.
class PartReader
{
public:
    explicit PartReader(const QByteArray &xml) : m_reader(xml) { }

    // The next start or end of an element, or false at the end or a fault.
    bool next()
    {
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                // Raising an error, not just returning false, lets failed() tell a refusal from
                // the document's normal end.
                m_reader.raiseError(QStringLiteral("a DTD or an entity of its own"));
                return false;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (++m_depth > MaxXmlDepth) {
                    m_reader.raiseError(QStringLiteral("nested too deep"));
                    return false;
                }
                return true;
            }
            if (token == QXmlStreamReader::EndElement) {
                // Lowered before returning, so at an end tag depth() is one less than it was at
                // the matching start tag. Loops that look for the end of their own element test
                // for depth() below the depth they began at.
                --m_depth;
                return true;
            }
            if (token == QXmlStreamReader::Characters && m_collecting) {
                // Appended, as one element's text may come as several tokens, for example around a
                // CDATA section.
                m_text += m_reader.text();
            }
        }
        return false;
    }
    bool isStart() const { return m_reader.isStartElement(); }
    bool isEnd() const { return m_reader.isEndElement(); }
    // Compares the local name, without the prefix: x:row is "row" as well.
    bool is(const char *name) const { return m_reader.name() == QLatin1String(name); }
    int depth() const { return m_depth; }
    // An attribute that is absent gives an empty string, the same as one that is present but
    // empty.
    QString attribute(const char *name) const
    {
        return m_reader.attributes().value(QLatin1String(name)).toString();
    }
    // An attribute in the relationships namespace (r:id), whatever its
    // prefix and whether transitional or strict.
    QString relationshipId() const
    {
        for (const QXmlStreamAttribute &a : m_reader.attributes()) {
            if (a.name() == QLatin1String("id")
                && a.namespaceUri().toString().endsWith(QLatin1String("relationships"))) {
                return a.value().toString();
            }
        }
        return {};
    }
    // Characters from here on are gathered in text() until taken.
    void collect(bool on) { m_collecting = on; }
    // Empties the buffer as it returns it, so text of one element does not leak into the next.
    QString takeText() { return std::exchange(m_text, QString()); }
    // After next() returned false: a fault, or the end.
    bool failed() const { return m_reader.hasError(); }
    QString errorText(const QString &part) const
    {
        return QStringLiteral("%1: %2 (line %3)")
            .arg(part, m_reader.errorString())
            .arg(m_reader.lineNumber());
    }

private:
    QXmlStreamReader m_reader;
    int m_depth = 0;
    bool m_collecting = false;
    QString m_text;
};

// Excel writes characters XML cannot hold as _xHHHH_ (and a literal
// "_x" as _x005F_x).
QString unescapeXstring(const QString &text)
{
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (Size i = 0; i < text.size(); ++i) {
        // Seven characters are needed, from one underscore to the other. Four that are not a
        // hexadecimal number leave the text as it stands.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                // Jumps to the closing underscore, and the loop steps over it. So "_x005F_x0041_"
                // becomes "_x0041_": the underscore just decoded is not taken as the start of
                // another escape.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a rich or plain string (<si>, <is>): its <t> and its runs'
// <t>, less the phonetic guides (<rPh>). The reader is on the element's start.
bool stringItem(PartReader &reader, QString *text)
{
    // The depth at the opening tag; its own end tag is the first one to report less.
    const int depth = reader.depth();
    int phonetic = 0;
    QString result;
    while (reader.next()) {
        if (reader.isStart()) {
            if (reader.is("rPh")) {
                ++phonetic;
            } else if (reader.is("t") && phonetic == 0) {
                // Drops whatever was gathered before this <t>.
                reader.takeText();
                reader.collect(true);
            }
        } else {
            if (reader.depth() < depth) {
                *text = unescapeXstring(result);
                return true;
            }
            if (reader.is("rPh")) {
                --phonetic;
            } else if (reader.is("t") && phonetic == 0) {
                // Gathering stops between runs, so whitespace used to lay out the XML does not get
                // into the string.
                reader.collect(false);
                result += reader.takeText();
            }
        }
    }
    // The reader stopped before the end tag; callers ask failed() for the reason.
    return false;
}

// Appends the strings in the file's order, since a cell names its string by its position here.
// Empty ones are kept too: leaving one out would shift every index after it.
bool sharedStrings(const QByteArray &xml, std::vector<QString> *strings, QString *error)
{
    PartReader reader(xml);
    while (reader.next()) {
        if (reader.isStart() && reader.is("si")) {
            QString text;
            if (!stringItem(reader, &text)) {
                // No error is set here, as the failed() test after the loop reports it.
                break;
            }
            if (static_cast<qint64>(strings->size()) >= MaxCells) {
                *error = QStringLiteral("shared strings: more than %1").arg(MaxCells);
                return false;
            }
            strings->push_back(std::move(text));
        }
    }
    if (reader.failed()) {
        *error = reader.errorText(QStringLiteral("shared strings"));
        return false;
    }
    return true;
}

struct Relationship
{
    QString type;
    QString target;
};

// Keyed by Id, which is what a <sheet> refers to; if an Id is repeated, the later entry replaces
// the earlier.
QHash<QString, Relationship> relationships(const QByteArray &xml)
{
    QHash<QString, Relationship> result;
    PartReader reader(xml);
    while (reader.next()) {
        if (reader.isStart() && reader.is("Relationship")) {
            result.insert(reader.attribute("Id"),
                          {reader.attribute("Type"), reader.attribute("Target")});
        }
    }
    return result;
}

// A relationship's target as a member's name: relative to xl/, or from the
// archive's root when it starts with '/'.
QString partName(const QString &target)
{
    // "worksheets/sheet2.xml" and "/xl/worksheets/sheet2.xml" both give
    // "xl/worksheets/sheet2.xml", the form in which members are looked up.
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        parts << QStringLiteral("xl");
    }
    for (const QString &piece : target.split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == QLatin1String(".")) {
            continue;
        }
        if (piece == QLatin1String("..")) {
            // A ".." with nothing left to remove is ignored, so the name never climbs above the
            // archive's root.
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
            continue;
        }
        parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

// "C5" as a 0-based column and row; false for anything else.
bool cellReference(const QString &reference, int *column, int *row)
{
    Size i = 0;
    int c = 0;
    // Three letters at most; a fourth is left to the digit loop, which refuses it.
    while (i < reference.size() && i < 3 && reference[i].isLetter()) {
        const char16_t letter = reference[i].toUpper().unicode();
        // isLetter() is also true for letters outside the Latin alphabet, such as a Cyrillic one
        // that looks like an A.
        if (letter < u'A' || letter > u'Z') {
            return false;
        }
        // Base 26 with digits from 1 to 26 and no zero: AB is 1 * 26 + 2 = 28, so column 27 from
        // 0, and XFD is 24 * 676 + 6 * 26 + 4 = 16384.
        c = c * 26 + (letter - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == reference.size() || c > MaxColumn) {
        return false;
    }
    int r = 0;
    for (; i < reference.size(); ++i) {
        const char16_t digit = reference[i].unicode();
        // Testing r before it grows keeps it far from overflow however many digits follow: from
        // 1048576 one more digit makes at most 10485769.
        if (digit < u'0' || digit > u'9' || r > MaxRow) {
            return false;
        }
        r = r * 10 + (digit - u'0');
    }
    if (r < 1 || r > MaxRow) {
        return false;
    }
    *column = c - 1;
    *row = r - 1;
    return true;
}

// A number as the cell stores it, but a whole one without its ".0" or exponent.
QString numberText(const QString &stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // "12.0" becomes "12" and "1E3" becomes "1000", while "0.5" stays as stored. The bound lies
    // just under 2^53, up to which a double holds whole numbers exactly; larger ones also keep
    // their stored text.
    if (ok && std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return stored;
}

// Works in two steps: read() collects the filled cells in whatever order the file has them, then
// rows() sorts them and builds the table. It keeps a reference to the shared strings, which must
// be loaded before read() and outlive the object.
class SheetReader
{
public:
    explicit SheetReader(const std::vector<QString> &strings) : m_strings(strings) { }

    bool read(const QByteArray &xml, QString *error);
    std::optional<std::vector<QStringList>> rows(QString *error);

private:
    bool cell(PartReader &reader, int row, int column, QString *error);

    // Row and column count from 0.
    struct Cell
    {
        int row;
        int column;
        QString text;
    };

    const std::vector<QString> &m_strings;
    std::vector<Cell> m_cells; // the filled ones, in the file's order
};

bool SheetReader::read(const QByteArray &xml, QString *error)
{
    PartReader reader(xml);
    // Rows and cells count only inside <sheetData>; elements of the same name elsewhere in the
    // sheet are passed over.
    bool inData = false;
    int row = -1;
    int column = -1;
    while (reader.next()) {
        if (reader.isEnd()) {
            if (reader.is("sheetData")) {
                inData = false;
            }
            continue;
        }
        if (reader.is("sheetData")) {
            inData = true;
        } else if (inData && reader.is("row")) {
            const QString r = reader.attribute("r");
            // The "r" attribute is optional: a row without it follows the one before, so a first
            // such row is row 0.
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                row = r.toInt(&ok) - 1;
                if (!ok) {
                    row = -1;
                }
            }
            if (row < 0 || row >= MaxRow) {
                *error = QStringLiteral("sheet: bad row number \"%1\"").arg(r.left(20));
                return false;
            }
            // One before the first, so that a cell without a reference becomes column 0 after the
            // increment.
            column = -1;
        } else if (inData && reader.is("c")) {
            const QString r = reader.attribute("r");
            if (r.isEmpty()) {
                ++column;
                // Covers a cell outside any <row>, where row may still be -1.
                row = std::max(row, 0);
            } else if (!cellReference(r, &column, &row)) {
                *error = QStringLiteral("sheet: bad cell reference \"%1\"").arg(r.left(20));
                return false;
            }
            // Matters for cells placed by counting; cellReference has already refused a column
            // this far out.
            if (column >= MaxColumn) {
                *error = QStringLiteral("sheet: a row has more than %1 cells").arg(MaxColumn);
                return false;
            }
            if (!cell(reader, row, column, error)) {
                return false;
            }
        }
    }
    if (reader.failed()) {
        *error = reader.errorText(QStringLiteral("sheet"));
        return false;
    }
    return true;
}

// Called on the start of <c> and reads through to its end tag. Returns true for an empty cell as
// well, which is simply not stored; false means the whole sheet is given up.
bool SheetReader::cell(PartReader &reader, int row, int column, QString *error)
{
    const QString type = reader.attribute("t");
    const int depth = reader.depth();
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    while (reader.next()) {
        if (reader.isStart()) {
            // Just a direct child of the cell counts, hence depth + 1; at its end tag the depth
            // has already dropped back to the cell's own.
            if (reader.is("v") && reader.depth() == depth + 1) {
                reader.takeText();
                reader.collect(true);
            } else if (reader.is("is") && reader.depth() == depth + 1) {
                if (!stringItem(reader, &inlineText)) {
                    break;
                }
                hasInline = true;
            }
        } else if (reader.depth() < depth) {
            break;
        } else if (reader.is("v") && reader.depth() == depth) {
            reader.collect(false);
            value = reader.takeText();
            hasValue = true;
        }
    }
    if (reader.failed()) {
        *error = reader.errorText(QStringLiteral("sheet"));
        return false;
    }

    QString text;
    // The value is an index from 0 into the shared strings. One out of range fails the sheet
    // instead of leaving a hole in the data.
    if (type == QLatin1String("s")) {
        if (!hasValue) {
            return true;
        }
        bool ok = false;
        const qlonglong index = value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qlonglong>(m_strings.size())) {
            *error = QStringLiteral("sheet: a cell names shared string %1, which is not there")
                         .arg(value.left(20));
            return false;
        }
        text = m_strings[static_cast<std::size_t>(index)];
    } else if (type == QLatin1String("inlineStr")) {
        // Falls back to <v> when the cell has no <is>.
        text = hasInline ? inlineText : unescapeXstring(value);
    } else if (type == QLatin1String("b")) {
        // Gives the Russian words for FALSE and TRUE.
        if (hasValue) {
            text = value.trimmed() == QLatin1String("0") ? QStringLiteral("ЛОЖЬ")
                                                         : QStringLiteral("ИСТИНА");
        }
    } else if (type == QLatin1String("str")) {
        text = unescapeXstring(value);
    } else if (type == QLatin1String("n") || type.isEmpty()) {
        text = hasValue ? numberText(value) : QString();
    } else {
        text = value; // "e" (#N/A and the like), "d" (an ISO date): as stored
    }
    if (text.isEmpty()) {
        return true; // a styled cell without a value is no cell of the table
    }
    // Counts cells as they are read, before repeated ones are merged, so memory is bounded during
    // reading and not just in rows().
    if (static_cast<qint64>(m_cells.size()) >= MaxCells) {
        *error = QStringLiteral("sheet: more than %1 cells").arg(MaxCells);
        return false;
    }
    m_cells.push_back({row, column, std::move(text)});
    return true;
}

std::optional<std::vector<QStringList>> SheetReader::rows(QString *error)
{
    // Written in order by every writer; sorted for any other, the later of
    // two cells at one place winning.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    std::vector<QStringList> result;
    if (m_cells.empty()) {
        return result;
    }
    // The gaps count as cells too: a lone cell at XFD1048576 would be a whole sheet.
    qint64 padded = m_cells.back().row - m_cells.front().row;
    // Adds each filled row's width up to its last cell to the distance between the first and last
    // rows. Cells at A1 and C5 make 4 + 1 + 3 = 8. This is done before anything is built, so a few
    // far-apart cells cannot make a huge table.
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i + 1 == m_cells.size() || m_cells[i + 1].row != m_cells[i].row) {
            padded += m_cells[i].column + 1;
        }
    }
    if (padded > MaxCells) {
        *error
            = QStringLiteral("sheet: more than %1 cells with the gaps between them").arg(MaxCells);
        return std::nullopt;
    }
    // The table starts at the first filled row: empty rows above it are dropped, while those
    // between filled rows are kept. Columns always start at A.
    const int first = m_cells.front().row;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        if (i == 0 || cell.row != m_cells[i - 1].row) {
            // Grows to this row, which also adds an empty list for each row skipped since the
            // last.
            result.resize(static_cast<std::size_t>(cell.row - first + 1));
        }
        QStringList &line = result.back();
        // Pads the gap on the left. With B3 and C5 filled, the result is three rows: one blank and
        // a text, an empty row, two blanks and a text.
        while (line.size() < cell.column) {
            line << QString();
        }
        if (line.size() == cell.column) {
            line << cell.text;
        } else {
            line.last() = cell.text; // the same place again
        }
    }
    return result;
}

} // namespace

// A glance at the first four bytes: "PK" and then the mark of a member, of an empty archive's end
// record, or of a split archive. It says nothing about the rest being intact.
bool looksLikeZip(const QByteArray &bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
        && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6)
            || (bytes[2] == 7 && bytes[3] == 8));
}

// nullopt means failure, with the reason in error if one is given. A sheet without filled cells is
// a success with no rows, so the two must be told apart by the optional and not by the count.
std::optional<std::vector<QStringList>> xlsxRows(const QByteArray &bytes, QString *error)
{
    QString ignored;
    // Always refers to a real string, even if the caller passed none, because the steps below test
    // it to see whether something failed.
    QString &why = error ? *error : ignored;
    why.clear();
    if (!looksLikeZip(bytes)) {
        why = QStringLiteral("not an XLSX workbook (not a ZIP archive)");
        return std::nullopt;
    }
    Zip zip(bytes);
    if (!zip.open(&why)) {
        return std::nullopt;
    }
    // nullopt has two meanings, told apart by why: still empty, the archive has no such part;
    // filled, the part is there but could not be read. Hence the why.isEmpty() tests after the
    // calls.
    auto part = [&](const QString &name) -> std::optional<QByteArray> {
        const Member *member = zip.find(name);
        if (!member) {
            return std::nullopt;
        }
        return zip.read(*member, &why);
    };

    // The first sheet in the workbook's order that is a worksheet (not a
    // chart) and not hidden; the first worksheet if all are.
    QString sheetName;
    // The usual name, used unless the relationships give another.
    QString stringsName = QStringLiteral("xl/sharedStrings.xml");
    const std::optional<QByteArray> workbook = part(QStringLiteral("xl/workbook.xml"));
    if (!why.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> rels = part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!why.isEmpty()) {
        return std::nullopt;
    }
    if (workbook && rels) {
        const QHash<QString, Relationship> targets = relationships(*rels);
        for (const Relationship &r : targets) {
            if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
                stringsName = partName(r.target);
            }
        }
        PartReader reader(*workbook);
        QString firstHidden;
        // Stops at the first visible worksheet, so its place in the workbook decides, not its file
        // name. Hidden ones are passed by, with the first remembered in case no other turns up.
        while (sheetName.isEmpty() && reader.next()) {
            if (!reader.isStart() || !reader.is("sheet")) {
                continue;
            }
            const auto it = targets.constFind(reader.relationshipId());
            if (it == targets.constEnd() || !it->type.endsWith(QLatin1String("/worksheet"))) {
                continue;
            }
            const QString state = reader.attribute("state");
            if (state.isEmpty() || state == QLatin1String("visible")) {
                sheetName = partName(it->target);
            } else if (firstHidden.isEmpty()) {
                firstHidden = partName(it->target);
            }
        }
        if (sheetName.isEmpty()) {
            sheetName = firstHidden;
        }
    }
    // The conventional name is tried when the workbook leads to no sheet, or to one the archive
    // does not have.
    if (sheetName.isEmpty() || !zip.find(sheetName)) {
        sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    }
    const std::optional<QByteArray> sheetXml = part(sheetName);
    if (!sheetXml) {
        if (why.isEmpty()) {
            why = QStringLiteral("not an XLSX workbook (no worksheet in it)");
        }
        return std::nullopt;
    }

    std::vector<QString> strings;
    // A workbook may lack this part, for instance when its strings are all inline; the list then
    // stays empty, and a cell that does name a shared string is an error in SheetReader::cell.
    if (const std::optional<QByteArray> xml = part(stringsName)) {
        if (!sharedStrings(*xml, &strings, &why)) {
            return std::nullopt;
        }
    } else if (!why.isEmpty()) {
        return std::nullopt;
    }

    SheetReader sheet(strings);
    if (!sheet.read(*sheetXml, &why)) {
        return std::nullopt;
    }
    return sheet.rows(&why);
}

} // namespace journal
