/*
 * Keeps the result of reading a journal folder in a binary file of the user's cache, so that the
 * next reading can start from it. readIndexed drives this: it takes the state in memory or loads
 * the stored one, hands it to readFolder, and saves the new state if something changed. The format
 * lives in IndexCodec, whose write and read must go through the same parts in the same order; Out
 * and In hash the bytes as they pass. An index that fails a check is refused whole, with a reason,
 * and the folder is then read without it.
 */
#include "index.h"

#include "bank/bank.h"
#include "bank/bankfile.h"
#include "bank/current.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

namespace journal {

// Reads and writes RecordBlock's own arrays.
class IndexCodec
{
public:
    static bool write(const FolderState &state, QIODevice *device);
    static std::shared_ptr<FolderState> read(QIODevice *device, const QString &folder,
                                             QString *why);
};

namespace {

constexpr char Magic[8] = {'T', 'M', 'V', 'J', 'I', 'D', 'X', '\n'};
constexpr char EndMagic[8] = {'T', 'M', 'V', 'J', 'E', 'N', 'D', '\n'};
// Numbers are written as they lie in memory. A machine of the other byte order reads this one as
// 0x04030201 and refuses the index.
constexpr quint32 ByteOrder = 0x01020304u;

// xxHash64, kept as the bytes go by.
class Hash
{
public:
    // Bytes may come in pieces of different sizes and the result is the same as for one piece. The
    // buffer holds what does not yet fill a stripe of 32. With an empty buffer, 100 bytes go as 32
    // through the buffer, 64 straight from the input, and 4 stay in the buffer for value or the
    // next add.
    void add(const char *data, qsizetype size)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data);
        m_total += quint64(size);
        while (size > 0) {
            const qsizetype take = std::min<qsizetype>(size, 32 - m_fill);
            std::memcpy(m_buffer + m_fill, p, std::size_t(take));
            m_fill += take;
            p += take;
            size -= take;
            if (m_fill == 32) {
                stripe(m_buffer);
                m_fill = 0;
            }
            // Whole stripes straight from the input.
            while (m_fill == 0 && size >= 32) {
                stripe(p);
                p += 32;
                size -= 32;
            }
        }
    }
    // Works on copies and leaves the state alone, so it can be asked in mid-stream and more bytes
    // added afterwards. Under 32 bytes in total no stripe was mixed, and the start is P5 instead
    // of the four lanes.
    quint64 value() const
    {
        quint64 h;
        if (m_total >= 32) {
            h = rotl(m_v[0], 1) + rotl(m_v[1], 7) + rotl(m_v[2], 12) + rotl(m_v[3], 18);
            for (const quint64 v : m_v) {
                h ^= round(0, v);
                h = h * P1 + P4;
            }
        } else {
            h = P5;
        }
        h += m_total;
        const unsigned char *p = m_buffer;
        qsizetype left = m_fill;
        // The rest, at most 31 bytes, goes by eights, then one four, then single bytes: 15 left
        // are taken as 8, 4 and three times 1.
        while (left >= 8) {
            h ^= round(0, word64(p));
            h = rotl(h, 27) * P1 + P4;
            p += 8;
            left -= 8;
        }
        if (left >= 4) {
            h ^= quint64(word32(p)) * P1;
            h = rotl(h, 23) * P2 + P3;
            p += 4;
            left -= 4;
        }
        while (left-- > 0) {
            h ^= *p++ * P5;
            h = rotl(h, 11) * P1;
        }
        h ^= h >> 33;
        h *= P2;
        h ^= h >> 29;
        h *= P3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr quint64 P1 = 11400714785074694791ULL;
    static constexpr quint64 P2 = 14029467366897019727ULL;
    static constexpr quint64 P3 = 1609587929392839161ULL;
    static constexpr quint64 P4 = 9650029242287828579ULL;
    static constexpr quint64 P5 = 2870177450012600261ULL;

    static quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
    static quint64 round(quint64 acc, quint64 input)
    {
        acc += input * P2;
        return rotl(acc, 31) * P1;
    }
    static quint64 word64(const unsigned char *p)
    {
        quint64 v;
        // Copied rather than read through a cast pointer, since p may be at an address not aligned
        // for the number.
        std::memcpy(&v, p, 8);
        return v;
    }
    static quint32 word32(const unsigned char *p)
    {
        quint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    void stripe(const unsigned char *p)
    {
        for (int i = 0; i < 4; ++i) {
            m_v[i] = round(m_v[i], word64(p + 8 * i));
        }
    }

    // The starting lanes of xxHash64 for the seed 0.
    quint64 m_v[4] = {P1 + P2, P2, 0, 0ULL - P1};
    unsigned char m_buffer[32] = {};
    qsizetype m_fill = 0;
    quint64 m_total = 0;
};

struct Header
{
    // Written and read as one piece of memory, so the order and widths of the fields are the
    // format itself. The eight magic bytes, six numbers of 4 and two of 8 make 48 with no gaps.
    char magic[8];
    quint32 format;
    quint32 byteOrder;
    quint32 recordSize;
    quint32 questionSize;
    quint32 fileSize;
    quint32 recordFormat;
    quint64 bank;
    quint64 total; // the whole index's bytes
};
static_assert(sizeof(Header) == 48);

// A file's state as the index has it: every byte named.
struct StoredFile
{
    qint64 size;
    qint64 modified;
    qint64 changed;
    quint64 inode;
    quint32 block;
    quint32 item;
    quint32 owner;
    quint8 owned;
    quint8 unsettled;
    // Fills the struct to 48 bytes, so that no unnamed padding gets into the file. Written as 0,
    // and the reader refuses anything else.
    quint16 pad;
};
static_assert(sizeof(StoredFile) == 48);

// Writes the parts and hashes them on the way. The first failed write is remembered and later
// calls do nothing, so IndexCodec::write asks ok once, at the end.
class Out
{
public:
    explicit Out(QIODevice *device) : m_device(device) { }
    void raw(const void *data, std::size_t size)
    {
        if (!m_ok || size == 0) {
            return;
        }
        const auto *bytes = static_cast<const char *>(data);
        m_hash.add(bytes, qsizetype(size));
        m_ok = m_device->write(bytes, qint64(size)) == qint64(size);
    }
    void u32(quint32 v) { raw(&v, 4); }
    // The length is in UTF-16 units, not bytes, with two bytes for each: "ab" takes 4 + 4 = 8
    // bytes. The counting of the total in write relies on this.
    void text(const QString &s)
    {
        u32(static_cast<quint32>(s.size()));
        raw(s.constData(), std::size_t(s.size()) * 2);
    }
    void bytes(const QByteArray &b)
    {
        u32(static_cast<quint32>(b.size()));
        raw(b.constData(), std::size_t(b.size()));
    }
    quint64 hash() const { return m_hash.value(); }
    bool ok() const { return m_ok; }
    void end()
    {
        raw(EndMagic, 8);
        // Taken after the end mark, so the mark is covered too. The hash itself goes straight to
        // the device, not through raw, and so is not part of what it covers.
        const quint64 h = m_hash.value();
        if (m_ok) {
            m_ok = m_device->write(reinterpret_cast<const char *>(&h), 8) == 8;
        }
    }

private:
    QIODevice *m_device;
    Hash m_hash;
    bool m_ok = true;
};

// Reads the parts back, counting down the bytes left. The first failure keeps its reason and makes
// later reads fail too, so callers can chain them with || and ask why afterwards.
class In
{
public:
    In(QIODevice *device, qint64 size) : m_device(device), m_left(size) { }
    bool raw(void *data, std::size_t size)
    {
        if (!m_why.isEmpty()) {
            return false;
        }
        if (qint64(size) > m_left) {
            return fail(QStringLiteral("индекс обрывается"));
        }
        if (size > 0 && m_device->read(static_cast<char *>(data), qint64(size)) != qint64(size)) {
            return fail(QStringLiteral("индекс не читается"));
        }
        m_hash.add(static_cast<const char *>(data), qsizetype(size));
        m_left -= qint64(size);
        return true;
    }
    bool u32(quint32 *v) { return raw(v, 4); }
    // A count of things each at least size bytes long: never more than the
    // bytes left could hold.
    bool count(quint32 *n, std::size_t size)
    {
        // Multiplied in 64 bits and compared before the caller resizes anything. A damaged count
        // of 1000000 things of 48 bytes, with 100 bytes left, is refused instead of taking 48 MB
        // of memory.
        return u32(n)
            && (qint64(*n) * qint64(size) <= m_left || fail(QStringLiteral("индекс обрывается")));
    }
    bool text(QString *s)
    {
        quint32 n = 0;
        if (!count(&n, 2)) {
            return false;
        }
        s->resize(static_cast<int>(n));
        return raw(s->data(), std::size_t(n) * 2);
    }
    bool bytes(QByteArray *b, quint32 longest)
    {
        quint32 n = 0;
        // fail returns false in every case, so its negation only records the reason and lets the
        // condition hold.
        if (!count(&n, 1)
            || (n > longest && !fail(QStringLiteral("имя файла длиннее возможного")))) {
            return false;
        }
        b->resize(static_cast<int>(n));
        return raw(b->data(), n);
    }
    // Fills the elements straight from the bytes, so T must be a plain struct laid out as it was
    // written. The header's sizes are compared before this is used.
    template<typename T> bool array(std::vector<T> *v)
    {
        quint32 n = 0;
        if (!count(&n, sizeof(T))) {
            return false;
        }
        v->resize(n);
        return raw(v->data(), std::size_t(n) * sizeof(T));
    }
    // Keeps only the first reason, the one nearest the cause, and returns false so that it can end
    // a condition.
    bool fail(const QString &why)
    {
        if (m_why.isEmpty()) {
            m_why = why;
        }
        return false;
    }
    const QString &why() const { return m_why; }
    quint64 hash() const { return m_hash.value(); }
    qint64 left() const { return m_left; }

private:
    QIODevice *m_device;
    qint64 m_left;
    Hash m_hash;
    QString m_why;
};

QString damaged()
{
    return QStringLiteral("индекс испорчен");
}

// The state with only the records its files name: what a reading let go
// stays out of the index.
std::shared_ptr<const FolderState> withoutGone(const FolderState &state)
{
    std::size_t held = 0, live = 0;
    for (const auto &block : state.blocks) {
        held += block->size();
    }
    for (const FileState &file : state.files) {
        live += file.block != FileState::None ? 1 : 0;
    }
    // Null means that nothing is to be dropped, and the caller writes the given state without a
    // copy. Blocks holding 5 and 3 records with six files naming one each give 8 against 6, and a
    // new block of 6 is made.
    if (held == live) {
        return {};
    }
    auto copy = std::make_shared<FolderState>(state);
    auto block = std::make_shared<RecordBlock>();
    for (FileState &file : copy->files) {
        if (file.block != FileState::None) {
            // The source is looked up in the given state, by the old block and item, before the
            // file's block is set to 0. The copy still shares the old blocks until they are
            // replaced below.
            file.item = block->copy(*state.blocks[file.block], file.item);
            file.block = 0;
        }
    }
    block->seal();
    copy->blocks = {block};
    return copy;
}

} // namespace

// The same hash as the one that closes an index, for bytes already in memory.
quint64 indexHash(const char *data, qsizetype size)
{
    Hash hash;
    hash.add(data, size);
    return hash.value();
}

quint64 bankIdentity()
{
    // Worked out once per process, as the compiled questions cannot change while it runs.
    static const quint64 identity = [] {
        Hash hash;
        const auto add = [&](std::string_view text) {
            // The length goes before each text, so that moving a letter between neighbours changes
            // the hash: "ab", "c" and "a", "bc" would otherwise be the same bytes.
            const auto size = static_cast<quint32>(text.size());
            hash.add(reinterpret_cast<const char *>(&size), 4);
            hash.add(text.data(), qsizetype(text.size()));
        };
        for (const bank::LabBlock *block : bank::LabBlocks) {
            const qint32 number = block->labNumber;
            hash.add(reinterpret_cast<const char *>(&number), 4);
            add(block->title);
            for (const bank::BankQuestion &q : block->questions) {
                add(q.text);
                for (const std::string_view answer : q.answers.field) {
                    add(answer);
                }
            }
        }
        return hash.value();
    }();
    // What was read of a bank file's records depends on that file too.
    const bank::Bank &used = bank::inUse();
    // The bank in use is asked on each call and its hash is not kept, so the identity follows a
    // change of bank. With a bank file the compiled part is still mixed in first.
    if (used.isCompiled()) {
        return identity;
    }
    Hash hash;
    hash.add(reinterpret_cast<const char *>(&identity), sizeof identity);
    const QByteArray whole = bank::bankFileJson(used);
    hash.add(whole.constData(), whole.size());
    return hash.value();
}

// Writes the header, the version, folder and size limit, then the blocks, the problems, the files
// and the closing hash. A part added here needs its place in the total below and in read, in the
// same order.
bool IndexCodec::write(const FolderState &given, QIODevice *device)
{
    const std::shared_ptr<const FolderState> trimmed = withoutGone(given);
    const FolderState &state = trimmed ? *trimmed : given;
    Out out(device);
    Header header {};
    std::memcpy(header.magic, Magic, 8);
    header.format = IndexFormat;
    header.byteOrder = ByteOrder;
    header.recordSize = sizeof(RecordBlock::Packed);
    header.questionSize = sizeof(RecordBlock::PackedQuestion);
    header.fileSize = sizeof(StoredFile);
    header.recordFormat = quint32(Format);
    header.bank = bankIdentity();
    // The whole size, known once the parts are: counted first.
    quint64 total = sizeof(Header) + 4 + 2 * qstrlen(TAMVIRON_VERSION) + 4
        + 2 * quint64(state.folder.size()) + 4 + 4;
    for (const auto &block : state.blocks) {
        const RecordBlock &b = *block;
        total += 4;
        for (const QString &text : b.m_texts) {
            total += 4 + 2 * quint64(text.size());
        }
        total += 4;
        for (const QStringList &list : b.m_checks) {
            total += 4;
            for (const QString &text : list) {
                total += 4 + 2 * quint64(text.size());
            }
        }
        total += 4 + quint64(b.m_names.size());
        total += 4 + b.m_questions.size() * sizeof(RecordBlock::PackedQuestion);
        total += 4 + b.m_records.size() * sizeof(RecordBlock::Packed);
    }
    total += 4;
    for (const FileProblem &p : state.problems) {
        total += 4 + quint64(p.name.size()) + 4 + 4 + 2 * quint64(p.reason.size());
    }
    // IndexTrailer has to equal what Out::end writes: 8 bytes of end mark and 8 of hash.
    total += 4 + state.files.size() * sizeof(StoredFile) + IndexTrailer;
    header.total = total;

    out.raw(&header, sizeof header);
    out.text(QStringLiteral(TAMVIRON_VERSION));
    out.text(state.folder);
    out.u32(quint32(MaxRecordBytes));
    out.u32(static_cast<quint32>(state.blocks.size()));
    for (const auto &block : state.blocks) {
        const RecordBlock &b = *block;
        out.u32(static_cast<quint32>(b.m_texts.size()));
        for (const QString &text : b.m_texts) {
            out.text(text);
        }
        out.u32(static_cast<quint32>(b.m_checks.size()));
        for (const QStringList &list : b.m_checks) {
            out.u32(static_cast<quint32>(list.size()));
            for (const QString &text : list) {
                out.text(text);
            }
        }
        out.bytes(b.m_names);
        out.u32(static_cast<quint32>(b.m_questions.size()));
        out.raw(b.m_questions.data(), b.m_questions.size() * sizeof(RecordBlock::PackedQuestion));
        out.u32(static_cast<quint32>(b.m_records.size()));
        out.raw(b.m_records.data(), b.m_records.size() * sizeof(RecordBlock::Packed));
    }
    out.u32(static_cast<quint32>(state.problems.size()));
    for (const FileProblem &p : state.problems) {
        out.bytes(p.name);
        out.u32(static_cast<quint32>(p.kind));
        out.text(p.reason);
    }
    out.u32(static_cast<quint32>(state.files.size()));
    // Converted in portions, so that a large folder does not need a second full list in memory.
    // The count above covers them all and the portions leave no trace in the file: 10000 files go
    // out as 4096, 4096 and 1808.
    std::vector<StoredFile> files;
    files.reserve(std::min<std::size_t>(state.files.size(), 4096));
    for (std::size_t i = 0; i < state.files.size(); ++i) {
        const FileState &f = state.files[i];
        // Zeroed first, which also sets pad to the 0 that read insists on.
        StoredFile s {};
        s.size = f.stamp.size;
        s.modified = f.stamp.modified;
        s.changed = f.stamp.changed;
        s.inode = f.stamp.inode;
        s.block = f.block;
        s.item = f.item;
        s.owner = f.owner;
        s.owned = f.owned ? 1 : 0;
        s.unsettled = f.unsettled ? 1 : 0;
        files.push_back(s);
        if (files.size() == 4096 || i + 1 == state.files.size()) {
            out.raw(files.data(), files.size() * sizeof(StoredFile));
            files.clear();
        }
    }
    out.end();
    return out.ok();
}

// Gives the state only if every check passes, otherwise null and the reason. The checks go from
// the cheap and general to the detailed: the header, the origin, then each reference inside, and
// the hash last, since it is known only when all bytes have gone by. So the counts and references
// are checked on their own, before the hash can vouch for them.
std::shared_ptr<FolderState> IndexCodec::read(QIODevice *device, const QString &folder,
                                              QString *why)
{
    const auto refuse = [&](const QString &reason) {
        if (why) {
            *why = reason;
        }
        return std::shared_ptr<FolderState>();
    };
    // The index is taken to fill the device from its present position to the end, so the device
    // must know its size.
    const qint64 size = device->size() - device->pos();
    In in(device, size);
    Header header {};
    if (!in.raw(&header, sizeof header)) {
        return refuse(in.why());
    }
    if (std::memcmp(header.magic, Magic, 8) != 0) {
        return refuse(QStringLiteral("не индекс"));
    }
    if (header.format != IndexFormat) {
        // Called newer only if the byte order agrees: a format 3 from a machine of the other order
        // reads as 0x03000000 and would look newer without being so.
        return refuse(header.format > IndexFormat && header.byteOrder == ByteOrder
                          ? QStringLiteral("индекс формата %1, новее этой версии программы")
                                .arg(header.format)
                          : QStringLiteral("индекс другого формата"));
    }
    if (header.byteOrder != ByteOrder || header.recordSize != sizeof(RecordBlock::Packed)
        || header.questionSize != sizeof(RecordBlock::PackedQuestion)
        || header.fileSize != sizeof(StoredFile) || header.recordFormat != quint32(Format)) {
        return refuse(QStringLiteral("индекс другого устройства или формата записей"));
    }
    // A stored text may be only a reference into the bank, so with other questions it would stand
    // for other words.
    if (header.bank != bankIdentity()) {
        return refuse(QStringLiteral("индекс сделан с другим банком вопросов"));
    }
    if (header.total != quint64(size)) {
        return refuse(header.total > quint64(size) ? QStringLiteral("индекс обрывается")
                                                   : damaged());
    }
    QString version, from;
    quint32 largest = 0;
    if (!in.text(&version) || !in.text(&from) || !in.u32(&largest)) {
        return refuse(in.why());
    }
    // A different version or a different limit on a record's size could have read the same files
    // with another result, so neither index is taken over.
    if (version != QLatin1String(TAMVIRON_VERSION) || largest != quint32(MaxRecordBytes)) {
        return refuse(QStringLiteral("индекс другой версии программы (%1)").arg(version));
    }
    // The file's name holds only part of a hash of the folder; the full path stored inside settles
    // whose index it is.
    if (from != folder) {
        return refuse(QStringLiteral("индекс другой папки"));
    }

    auto state = std::make_shared<FolderState>();
    state->folder = folder;
    quint32 blocks = 0;
    // 20 is the least a block can take: five counts of 4 bytes, for texts, checks, names,
    // questions and records, all zero.
    if (!in.count(&blocks, 20)) {
        return refuse(in.why());
    }
    for (quint32 k = 0; k < blocks; ++k) {
        auto block = std::make_shared<RecordBlock>();
        RecordBlock &b = *block;
        quint32 n = 0;
        if (!in.count(&n, 4)) {
            return refuse(in.why());
        }
        b.m_texts.resize(n);
        for (QString &text : b.m_texts) {
            if (!in.text(&text)) {
                return refuse(in.why());
            }
        }
        if (!in.count(&n, 4)) {
            return refuse(in.why());
        }
        b.m_checks.resize(n);
        for (QStringList &list : b.m_checks) {
            quint32 reasons = 0;
            if (!in.count(&reasons, 4)) {
                return refuse(in.why());
            }
            for (quint32 r = 0; r < reasons; ++r) {
                QString reason;
                if (!in.text(&reason)) {
                    return refuse(in.why());
                }
                list << reason;
            }
        }
        // The names of a whole block are one run of bytes, so here the length is bounded only by
        // the bytes left, not by what a single file name may have.
        if (!in.bytes(&b.m_names, 0xFFFFFFFFu) || !in.array(&b.m_questions)
            || !in.array(&b.m_records)) {
            return refuse(in.why());
        }
        const quint64 texts = b.m_texts.size();
        const auto textOk = [&](quint32 ref) { return ref == RecordBlock::None || ref < texts; };
        for (const RecordBlock::Packed &p : b.m_records) {
            // The sums are made in 64 bits so that they cannot wrap: in 32 bits a start of
            // 0xFFFFFFF0 with a length of 0x20 would come to 0x10 and pass as within the names.
            bool ok = textOk(p.idText)
                && (p.checks == RecordBlock::None || p.checks < b.m_checks.size())
                && quint64(p.file) + p.fileLength <= quint64(b.m_names.size())
                && quint64(p.firstQuestion) + p.questionCount <= b.m_questions.size()
                && p.endedBy <= quint8(Ending::Quit);
            // Only the title may carry the mark BankText instead of a reference, and only if the
            // bank has a title for this work.
            for (int t = 0; t < TextCount && ok; ++t) {
                ok = textOk(p.text[t])
                    || (t == int(Text::Title) && p.text[t] == RecordBlock::BankText
                        && !bankTitle(p.work).isEmpty());
            }
            for (const RecordBlock::Time &time : {p.started, p.ended}) {
                // An offset must be under a day, 86400 s, and the milliseconds within 2^52 either
                // way of zero; the padding must be 0, as in the other stored parts.
                ok = ok && time.spec <= RecordBlock::Local && time.pad[0] == 0 && time.pad[1] == 0
                    && time.pad[2] == 0 && std::abs(time.offset) < 86400
                    && time.ms > -(qint64(1) << 52) && time.ms < (qint64(1) << 52);
            }
            // Entered only while ok holds, so the range of questions was checked above before
            // m_questions is indexed.
            for (quint32 q = 0; q < p.questionCount && ok; ++q) {
                const RecordBlock::PackedQuestion &question = b.m_questions[p.firstQuestion + q];
                // place packs several numbers: bits 0 to 9 are the question's number, 10 to 19 the
                // work, and bits 22 and 23 a value that may not be 3. So 2053, which is 2 * 1024 +
                // 5, is question 5 of work 2.
                const int number = int(question.place & 1023);
                const int work = int(question.place >> 10 & 1023);
                // An answer is either a reference to a text or the mark BankText with the choice
                // in its two lowest bits. The second kind passes only if the bank has that answer.
                ok = (question.place >> 22 & 3) != 3 && std::isfinite(question.seconds)
                    && (textOk(question.answer)
                        || ((question.answer & ~quint32(3)) == RecordBlock::BankText
                            && bankAnswer(work, number, int(question.answer & 3))));
            }
            if (!ok) {
                return refuse(damaged());
            }
        }
        state->blocks.push_back(std::move(block));
    }
    quint32 problems = 0;
    // A problem takes at least 12 bytes: the length of its name, its kind and the length of its
    // reason.
    if (!in.count(&problems, 12)) {
        return refuse(in.why());
    }
    state->problems.resize(problems);
    for (FileProblem &p : state->problems) {
        quint32 kind = 0;
        if (!in.bytes(&p.name, 0xFFFF) || !in.u32(&kind) || !in.text(&p.reason)) {
            return refuse(in.why());
        }
        // Checked as a number before the cast, so that no value beyond the last kind gets into the
        // enum.
        if (kind > quint32(Problem::Copy)) {
            return refuse(damaged());
        }
        p.kind = static_cast<Problem::Kind>(kind);
    }
    std::vector<StoredFile> files;
    if (!in.array(&files)) {
        return refuse(in.why());
    }
    state->files.reserve(files.size());
    for (const StoredFile &s : files) {
        FileState f;
        f.stamp = {s.size, s.modified, s.changed, s.inode};
        f.block = s.block;
        f.item = s.item;
        f.owner = s.owner;
        f.owned = s.owned != 0;
        f.unsettled = s.unsettled != 0;
        // item has two meanings: without a block it is the place in the problems, otherwise the
        // record within the block. Both ranges are checked before nameOf below is asked about this
        // file.
        const bool ok = s.owned <= 1 && s.unsettled <= 1 && s.pad == 0
            && (f.block == FileState::None
                    ? f.item < state->problems.size()
                    : f.block < state->blocks.size() && f.item < state->blocks[f.block]->size());
        if (!ok) {
            return refuse(damaged());
        }
        // In the order of their names, each once: what a reading joins the
        // folder's listing with.
        if (!state->files.empty() && !(state->nameOf(state->files.back()) < state->nameOf(f))) {
            return refuse(damaged());
        }
        state->files.push_back(f);
    }
    files = {};
    char end[8] = {};
    if (!in.raw(end, 8) || std::memcmp(end, EndMagic, 8) != 0) {
        // An empty reason means the bytes were read but are not the end mark, which is damage;
        // otherwise the reading itself failed and says why.
        return refuse(in.why().isEmpty() ? damaged() : in.why());
    }
    // Taken before the stored hash is read, because raw would add those 8 bytes as well.
    const quint64 computed = in.hash();
    quint64 stored = 0;
    if (!in.raw(&stored, 8) || in.left() != 0) {
        return refuse(in.why().isEmpty() ? damaged() : in.why());
    }
    if (stored != computed) {
        return refuse(damaged());
    }
    return state;
}

// The generic cache location does not depend on the application's name, so programs of one user
// find the same indexes.
QString indexFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/tamviron/journal");
}

// The name is made of 32 hex digits, 128 bits of the SHA-256 of the path, so its slashes and
// length do not matter. The path is taken letter by letter: "/a" and "/a/" have separate indexes.
QString indexPath(const QString &folder)
{
    const QByteArray hash
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return indexFolder() + u'/' + QString::fromLatin1(hash) + QStringLiteral(".index");
}

// Null is an ordinary result, with the reason in why if it was asked for: the caller then reads
// the folder without an index.
std::shared_ptr<const FolderState> loadIndex(const QString &folder, QString *why)
{
    QFile file(indexPath(folder));
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) {
            *why = file.exists() ? QStringLiteral("индекс не читается: %1").arg(file.errorString())
                                 : QStringLiteral("индекса нет");
        }
        return {};
    }
    return readIndex(&file, folder, why);
}

bool saveIndex(const FolderState &state, QString *error)
{
    const QString folder = indexFolder();
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("не удалось создать папку %1").arg(folder);
        }
        return false;
    }
    // Students' names: for the user alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The bytes go to a temporary file that takes the index's place only at commit, so a failure
    // halfway leaves the earlier index as it was.
    QSaveFile file(indexPath(state.folder));
    // Where no temporary file can be made, saving fails instead of writing over the index in
    // place.
    file.setDirectWriteFallback(false);
    // The order matters: permissions are narrowed before the first name is written, and commit
    // comes only after writeIndex has succeeded.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !writeIndex(state, &file) || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        file.cancelWriting();
        return false;
    }
    return true;
}

// An index that cannot be loaded or saved does not fail the reading; it is only told in note,
// which may be null.
Reading readIndexed(const QString &folder, ReadOptions options, bool useIndex, QString *note)
{
    if (!useIndex) {
        // Also drops a state the caller passed in, so that nothing earlier is used. This path does
        // not save an index either.
        options.previous.reset();
        return readFolder(folder, options);
    }
    // A state of this same folder already in memory is used as it is, without going to the disk.
    if (!options.previous || options.previous->folder != folder) {
        QString why;
        options.previous = loadIndex(folder, &why);
        // Told only if an index file exists: for a folder read for the first time its absence is
        // no news.
        if (!options.previous && note && QFile::exists(indexPath(folder))) {
            *note = QStringLiteral("индекс папки не взят (%1): папка прочитана целиком").arg(why);
        }
    }
    const std::shared_ptr<const FolderState> before = options.previous;
    // The number of files is compared as well, since a deletion alone makes nothing to reread: 100
    // files before and 99 now, with reread 0, still have to be saved.
    Reading reading = readFolder(folder, options);
    const bool changed = reading.state
        && (!before || reading.reread > 0 || reading.state->files.size() != before->files.size());
    if (changed) {
        QString error;
        if (!saveIndex(*reading.state, &error) && note) {
            *note = QStringLiteral("индекс папки не записан: %1").arg(error);
        }
    }
    return reading;
}

bool writeIndex(const FolderState &state, QIODevice *device)
{
    return IndexCodec::write(state, device);
}

std::shared_ptr<FolderState> readIndex(QIODevice *device, const QString &folder, QString *why)
{
    return IndexCodec::read(device, folder, why);
}

QByteArray encodeIndex(const FolderState &state)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    IndexCodec::write(state, &buffer);
    return bytes;
}

std::shared_ptr<FolderState> decodeIndex(const QByteArray &bytes, const QString &folder,
                                         QString *why)
{
    // QBuffer needs an array it may modify. The copy shares its bytes with the original, and as
    // the buffer is only read they are not duplicated by this line.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return IndexCodec::read(&buffer, folder, why);
}

} // namespace journal
