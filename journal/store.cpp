/*
 * Holds many test records in little memory and reads them back. A RecordBlock packs each record
 * into fixed-size entries that point into shared arrays of texts, file names, questions and
 * checks; a text equal to the bank's is kept as a mark and looked up in tables built once. Records
 * are added first, then the block is sealed. After that a RecordRef, a block and an index, unpacks
 * single fields or the whole record, and Entries joins blocks, an ordered list of refs and the
 * doubts about them into one list.
 */
#include "store.h"

#include "regrade.h"

#include "bank/bank.h"
#include "bank/records.h"

#include <QFile>
#include <QTimeZone>

#include <array>
#include <cstring>

namespace journal {

namespace {

// The bank's texts as QStrings, made at the first use and kept.
struct BankTexts
{
    std::vector<QString> titles; // by work
    QHash<int, std::array<QString, 4>> answers; // by placeOf

    BankTexts()
    {
        // Indexed by lab number directly, so the bank's lab numbers must lie in 0 to 999. Numbers
        // without a lab keep a null title.
        titles.resize(1000);
        for (const bank::LabBlock *block : bank::LabBlocks) {
            titles[std::size_t(block->labNumber)] = bank::toQString(block->title);
            for (int n = 1; n <= block->questionCount(); ++n) {
                std::array<QString, 4> fields;
                // Questions are numbered from 1, the array from 0.
                const bank::BankQuestion &q = block->questions[std::size_t(n - 1)];
                for (std::size_t f = 0; f < 4; ++f) {
                    fields[f] = bank::toQString(q.answers.field[f]);
                }
                answers.insert(placeOf(block->labNumber, n), fields);
            }
        }
    }
};

const BankTexts &bankTexts()
{
    // Built on the first call, once even if threads race for it, and never changed after, so
    // references and pointers into it hold until the program ends.
    static const BankTexts texts;
    return texts;
}

const QString &noText()
{
    // Static because callers hand out references and pointers to it, which must outlive the call.
    static const QString none;
    return none;
}

const QStringList &noList()
{
    static const QStringList none;
    return none;
}

// Takes lower-case digits only and gives -1 for anything else; the packing of ids relies on
// isRecordId having ruled that out.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10 : -1;
}

// Days since 1970-01-01 of a count of milliseconds, rounded down.
qint64 dayOf(qint64 ms)
{
    constexpr qint64 Day = 86400000;
    // Plain division rounds towards zero and would put -1 ms on 1970-01-01. Here it gives -((1 +
    // 86399999) / 86400000) = -1, the day before, and -86400000 gives -1 as well.
    return ms >= 0 ? ms / Day : -((-ms + Day - 1) / Day);
}

} // namespace

// The form in which names are kept in a block. It and fileNameText must stay each other's inverse,
// or a name read back would not find its file.
QByteArray fileNameBytes(const QString &name)
{
#ifdef Q_OS_WIN
    return name.toUtf8();
#else
    return QFile::encodeName(name);
#endif
}

QString fileNameText(const char *bytes, qsizetype size)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes, static_cast<int>(size));
#else
    // fromRawData copies nothing: the bytes need only last for this call, as the decoded string
    // has its own.
    return QFile::decodeName(QByteArray::fromRawData(bytes, static_cast<int>(size)));
#endif
}

const QString &bankTitle(int work)
{
    const BankTexts &texts = bankTexts();
    return work >= 0 && std::size_t(work) < texts.titles.size() ? texts.titles[std::size_t(work)]
                                                                : noText();
}

// Null when the bank has no such question or the field is not 0 to 3. Otherwise it points into the
// lasting table, so the same answer gives the same pointer each time.
const QString *bankAnswer(int work, int number, int field)
{
    const BankTexts &texts = bankTexts();
    const auto it = texts.answers.constFind(placeOf(work, number));
    if (it == texts.answers.constEnd() || field < 0 || field > 3) {
        return nullptr;
    }
    return &(*it)[std::size_t(field)];
}

// --- RecordBlock -------------------------------------------------------------

RecordBlock::RecordBlock() = default;
RecordBlock::~RecordBlock() = default;

RecordBlock::Time RecordBlock::packTime(const QDateTime &time)
{
    Time t;
    if (!time.isValid()) {
        return t;
    }
    switch (time.timeSpec()) {
    case Qt::UTC:
        t.spec = Utc;
        t.ms = time.toMSecsSinceEpoch();
        break;
    case Qt::LocalTime:
        // As the file said it, on whatever clock reads it.
        t.spec = Local;
        // The date and time shown are stored as if they were UTC: 09:30 local becomes the
        // milliseconds of 09:30 UTC. unpackTime takes the same digits out and calls them local
        // again, so a change of zone does not shift them.
        t.ms = QDateTime(time.date(), time.time(), Qt::UTC).toMSecsSinceEpoch();
        break;
    case Qt::OffsetFromUTC:
    // A named zone is reduced to its offset at that moment; the instant is kept, the zone's name
    // is not.
    case Qt::TimeZone:
        t.spec = Offset;
        t.ms = time.toMSecsSinceEpoch();
        t.offset = time.offsetFromUtc();
        break;
    }
    return t;
}

QDateTime RecordBlock::unpackTime(const Time &t)
{
    switch (t.spec) {
    case Utc:
        return QDateTime::fromMSecsSinceEpoch(t.ms, Qt::UTC);
    case Local: {
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(t.ms, Qt::UTC);
        return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
    }
    case Offset:
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        return QDateTime::fromMSecsSinceEpoch(t.ms, QTimeZone::fromSecondsAheadOfUtc(t.offset));
#else
        return QDateTime::fromMSecsSinceEpoch(t.ms, Qt::OffsetFromUTC, t.offset);
#endif
    default:
        return {};
    }
}

// Gives equal texts one index. Null becomes None while an empty text gets an index, but the lookup
// treats texts that compare equal as one. It works only before seal(), which drops the index:
// later texts would be stored again.
quint32 RecordBlock::intern(const QString &text)
{
    if (text.isNull()) {
        return None;
    }
    const auto it = m_textIndex.constFind(text);
    if (it != m_textIndex.constEnd()) {
        return *it;
    }
    const auto index = static_cast<quint32>(m_texts.size());
    m_texts.push_back(text);
    m_textIndex.insert(text, index);
    return index;
}

const QString &RecordBlock::textAt(quint32 ref) const
{
    // None has to lie above any index in use, so that a field packed as None reads back as a null
    // text.
    return ref < m_texts.size() ? m_texts[ref] : noText();
}

// For callers without key marks and checks at hand: both are worked out here from the record.
quint32 RecordBlock::addNamed(const Record &r, const QByteArray &name)
{
    return addChecked(r, name, gradeRecord(r).keyMarks, checkRecord(r));
}

quint32 RecordBlock::addChecked(const Record &r, const QByteArray &name,
                                const QVarLengthArray<signed char, 8> &keyMarks,
                                const QStringList &checks)
{
    Packed p {};
    p.started = packTime(r.started);
    p.ended = packTime(r.ended);
    // The order must be that of the Text enum, since RecordRef::text() uses the enum's value as
    // the index into p.text.
    const QString *texts[TextCount] = {
        &r.version, &r.bankDate,     &r.computer,       &r.account,     &r.student,
        &r.group,   &r.roster.group, &r.roster.surname, &r.roster.name, &r.roster.patronymic,
        &r.title,   &r.grade,        &r.bankId,
    };
    for (int i = 0; i < TextCount; ++i) {
        p.text[i] = intern(*texts[i]);
    }
    // The mark alone is enough for a title, as the record's work says which one to look up.
    if (!r.title.isNull() && r.title == bankTitle(r.work)) {
        p.text[int(Text::Title)] = BankText;
    }
    // Names stand end to end with no terminator, so place and length are both needed. The length
    // has 16 bits: a name over 65535 bytes is cut, and just the cut part is appended.
    p.file = static_cast<quint32>(m_names.size());
    p.fileLength = static_cast<quint16>(std::min<qsizetype>(name.size(), 0xFFFF));
    m_names.append(name.constData(), p.fileLength);
    p.idText = None;
    if (isRecordId(r.id)) {
        for (int i = 0; i < 16; ++i) {
            // Two digits make one byte: "3f" gives 3 << 4 | 15 = 63. Thirty-two characters thus
            // fit in 16 bytes.
            p.id[i] = static_cast<quint8>(hexDigit(r.id[2 * i]) << 4 | hexDigit(r.id[2 * i + 1]));
        }
    } else {
        // An id of another form is kept as text; idText being other than None is what tells
        // readers to ignore the bytes.
        p.idText = intern(r.id);
    }
    p.work = static_cast<quint16>(std::clamp(r.work, 0, 0xFFFF));
    p.endedBy = static_cast<quint8>(r.endedBy);
    p.right = static_cast<quint8>(std::clamp(r.right, 0, 255));
    p.wrong = static_cast<quint8>(std::clamp(r.wrong, 0, 255));

    p.firstQuestion = static_cast<quint32>(m_questions.size());
    // The count is one byte, so questions past the 255th are not kept.
    p.questionCount = static_cast<quint8>(std::min<qsizetype>(r.questions.size(), 255));
    for (int i = 0; i < p.questionCount; ++i) {
        const Question &q = r.questions[i];
        PackedQuestion packed {};
        packed.seconds = q.seconds;
        packed.answer = None;
        if (!q.answer.isNull()) {
            packed.answer = intern(q.answer);
            // An answer equal to one of the bank's four is held as the flag plus the field's
            // number, the first match winning. Such answers share the bank's string and need no
            // text of this block.
            for (int f = 0; f < 4; ++f) {
                const QString *bank = bankAnswer(q.work, q.number, f);
                if (bank && *bank == q.answer) {
                    packed.answer = BankText | quint32(f);
                    break;
                }
            }
        }
        // Key marks may be fewer than the questions; the rest get -1, no mark. One is added below
        // so that -1 fits into two unsigned bits as 0.
        const int mark = i < keyMarks.size() ? keyMarks[i] : -1;
        // From the lowest bit: number (10 bits), work (10), timed out (1), right (1), mark plus
        // one (2), revision (8). Number 3 of work 12, right, mark 1, revision 1 is 3 + 12288 +
        // 2097152 + 8388608 + 16777216 = 27275267. The clamps keep a field from spilling into the
        // next, and RecordRef::question() must use the same layout.
        packed.place = quint32(std::clamp(q.number, 0, 1023))
            | quint32(std::clamp(q.work, 0, 1023)) << 10 | quint32(q.timedOut) << 20
            | quint32(q.right) << 21 | quint32(mark + 1) << 22
            | quint32(std::clamp(q.revision, 0, 255)) << 24;
        m_questions.push_back(packed);
    }
    p.checks = None;
    if (!checks.isEmpty()) {
        p.checks = static_cast<quint32>(m_checks.size());
        m_checks.push_back(checks);
    }
    m_records.push_back(p);
    return static_cast<quint32>(m_records.size() - 1);
}

// Places in the source's arrays mean nothing here, so texts, name, questions and checks are all
// stored anew and the packed record is pointed at them. The source may be sealed already; this
// block must not be.
quint32 RecordBlock::copy(const RecordBlock &from, quint32 item)
{
    Packed p = from.m_records[item];
    const auto again = [&](quint32 ref) {
        // None and bank marks hold in any block, as they refer to no block's own texts.
        return ref == None || (ref & BankText) ? ref : intern(from.textAt(ref));
    };
    for (quint32 &text : p.text) {
        text = again(text);
    }
    p.idText = again(p.idText);
    p.file = static_cast<quint32>(m_names.size());
    // p.file already points into this block, so the source's place is read from its own record;
    // the same goes for firstQuestion below.
    m_names.append(from.m_names.constData() + from.m_records[item].file, p.fileLength);
    p.firstQuestion = static_cast<quint32>(m_questions.size());
    for (int i = 0; i < p.questionCount; ++i) {
        PackedQuestion q = from.m_questions[from.m_records[item].firstQuestion + quint32(i)];
        q.answer = again(q.answer);
        m_questions.push_back(q);
    }
    if (p.checks != None) {
        const QStringList checks = from.m_checks[p.checks];
        p.checks = static_cast<quint32>(m_checks.size());
        m_checks.push_back(checks);
    }
    m_records.push_back(p);
    return static_cast<quint32>(m_records.size() - 1);
}

void RecordBlock::reserve(std::size_t records, std::size_t nameBytes)
{
    m_records.reserve(records);
    // Room for six questions a record is only an estimate: the array grows if there are more.
    m_questions.reserve(records * 6);
    m_names.reserve(static_cast<decltype(m_names.size())>(nameBytes));
}

// To be called after the last record is added. Texts may move in memory here, so pointers and
// references to them must be taken afterwards.
void RecordBlock::seal()
{
    m_textIndex = {};
    // Given back where much was held for records that were no records (a
    // folder of junk): a copy, so not for a little.
    const auto trim = [](auto &v) {
        // An eighth and 64 entries of slack are let be: 1000 records are copied only when room for
        // more than 1189 is held.
        if (v.capacity() > v.size() + v.size() / 8 + 64) {
            v.shrink_to_fit();
        }
    };
    trim(m_records);
    trim(m_questions);
    m_texts.shrink_to_fit();
    if (m_names.capacity() > m_names.size() + m_names.size() / 8 + 64) {
        m_names.squeeze();
    }
}

std::size_t RecordBlock::bytes() const
{
    // Counts capacity, not size, since that is what is held. An estimate: the checks and the text
    // index are not in the sum.
    std::size_t total = m_records.capacity() * sizeof(Packed)
        + m_questions.capacity() * sizeof(PackedQuestion) + std::size_t(m_names.capacity());
    for (const QString &text : m_texts) {
        total += sizeof(QString) + std::size_t(text.capacity()) * 2 + 32;
    }
    return total;
}

// --- RecordRef ---------------------------------------------------------------

const QString &RecordRef::text(Text which) const
{
    const quint32 ref = m_block->m_records[m_item].text[int(which)];
    // The reference returned points into the block or the bank's table, not to a copy, so it lasts
    // no longer than the block.
    if (which == Text::Title && ref == RecordBlock::BankText) {
        return bankTitle(work());
    }
    return m_block->textAt(ref);
}

int RecordRef::work() const
{
    return m_block->m_records[m_item].work;
}

Ending RecordRef::endedBy() const
{
    return static_cast<Ending>(m_block->m_records[m_item].endedBy);
}

int RecordRef::right() const
{
    return m_block->m_records[m_item].right;
}

int RecordRef::wrong() const
{
    return m_block->m_records[m_item].wrong;
}

QDateTime RecordRef::started() const
{
    return RecordBlock::unpackTime(m_block->m_records[m_item].started);
}

QDateTime RecordRef::ended() const
{
    return RecordBlock::unpackTime(m_block->m_records[m_item].ended);
}

qint64 RecordRef::startedMs() const
{
    const RecordBlock::Time &t = m_block->m_records[m_item].started;
    // A local time was stored as wall-clock digits and must go through the present zone's rules to
    // become an instant. UTC and offset times are stored as instants and need no QDateTime.
    if (t.spec == RecordBlock::Local || t.spec == RecordBlock::Invalid) {
        return started().toMSecsSinceEpoch();
    }
    return t.ms;
}

QDate RecordRef::startedDay() const
{
    const RecordBlock::Time &t = m_block->m_records[m_item].started;
    if (t.spec == RecordBlock::Invalid) {
        return {};
    }
    // Only an offset time needs shifting to its wall clock; local digits are that already. With an
    // offset of 10800 s, 22:30 UTC becomes 01:30 and so the next day.
    const qint64 wall = t.ms + (t.spec == RecordBlock::Offset ? qint64(t.offset) * 1000 : 0);
    // 2440588 is the Julian day of 1970-01-01, from which dayOf counts.
    return QDate::fromJulianDay(2440588 + dayOf(wall));
}

QString RecordRef::id() const
{
    const RecordBlock::Packed &p = m_block->m_records[m_item];
    if (p.idText != RecordBlock::None) {
        return m_block->textAt(p.idText);
    }
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    QString id(32, Qt::Uninitialized);
    QChar *out = id.data();
    // Undoes the packing, 63 giving "3f" again. The string starts uninitialized, so the loop has
    // to fill all 32 places.
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = QChar(Hex[p.id[i] >> 4]);
        out[2 * i + 1] = QChar(Hex[p.id[i] & 15]);
    }
    return id;
}

QString RecordRef::file() const
{
    const RecordBlock::Packed &p = m_block->m_records[m_item];
    return fileNameText(m_block->m_names.constData() + p.file, p.fileLength);
}

// A view into the block's names without a copy or decoding; it ends with the block, and adding
// records may move the bytes.
std::string_view RecordRef::fileBytes() const
{
    const RecordBlock::Packed &p = m_block->m_records[m_item];
    return {m_block->m_names.constData() + p.file, p.fileLength};
}

// Null when the id was kept as text, so callers must test it and fall back on id().
const quint8 *RecordRef::idBytes() const
{
    const RecordBlock::Packed &p = m_block->m_records[m_item];
    return p.idText == RecordBlock::None ? p.id : nullptr;
}

int RecordRef::questionCount() const
{
    return m_block->m_records[m_item].questionCount;
}

// The index must be below questionCount() and is not checked: the block's questions share one
// array, and a larger one would reach the next record's.
QuestionRef RecordRef::question(int i) const
{
    const RecordBlock::Packed &p = m_block->m_records[m_item];
    const RecordBlock::PackedQuestion &q = m_block->m_questions[p.firstQuestion + quint32(i)];
    QuestionRef out;
    out.number = int(q.place & 1023);
    out.work = int(q.place >> 10 & 1023);
    out.timedOut = q.place >> 20 & 1;
    out.right = q.place >> 21 & 1;
    out.keyMark = static_cast<signed char>(int(q.place >> 22 & 3) - 1);
    out.revision = int(q.place >> 24);
    out.seconds = q.seconds;
    // The answer pointer is never null, so callers may follow it at once; a time-out or no answer
    // reads as a null text.
    out.answer = &noText();
    // None is tested before the flag, because its own bits may include it.
    if (q.answer != RecordBlock::None && (q.answer & RecordBlock::BankText)) {
        const QString *bank = bankAnswer(out.work, out.number, int(q.answer & 3));
        out.answer = bank ? bank : &noText();
    } else if (q.answer != RecordBlock::None) {
        out.answer = &m_block->textAt(q.answer);
    }
    return out;
}

const QStringList &RecordRef::checks() const
{
    const quint32 checks = m_block->m_records[m_item].checks;
    return checks == RecordBlock::None ? noList() : m_block->m_checks[checks];
}

// Rebuilds a whole Record with its own question list, at a cost that single fields avoid. Key
// marks and checks have no place in it and are left behind, and numbers come back as clamped when
// packed.
Record RecordRef::record() const
{
    Record r;
    r.id = id();
    r.version = text(Text::Version);
    r.bankDate = text(Text::BankDate);
    r.computer = text(Text::Computer);
    r.account = text(Text::Account);
    r.student = text(Text::Student);
    r.group = text(Text::Group);
    r.roster.group = text(Text::RosterGroup);
    r.roster.surname = text(Text::RosterSurname);
    r.roster.name = text(Text::RosterName);
    r.roster.patronymic = text(Text::RosterPatronymic);
    r.work = work();
    r.title = text(Text::Title);
    r.started = started();
    r.ended = ended();
    r.endedBy = endedBy();
    r.right = right();
    r.wrong = wrong();
    r.grade = text(Text::Grade);
    r.bankId = text(Text::BankId);
    const int count = questionCount();
    r.questions.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QuestionRef q = question(i);
        Question out;
        out.work = q.work;
        out.number = q.number;
        out.timedOut = q.timedOut;
        out.answer = *q.answer;
        out.right = q.right;
        out.seconds = q.seconds;
        out.revision = q.revision;
        r.questions.append(out);
    }
    return r;
}

// --- Entries -----------------------------------------------------------------

Entries::Entries(const std::vector<Entry> &entries)
{
    if (entries.empty()) {
        return;
    }
    auto block = std::make_shared<RecordBlock>();
    m_refs.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // All records go into one block, so the block number is 0 and the item is what add()
        // returned.
        m_refs.push_back({0, block->add(entries[i].record, entries[i].file)});
        if (!entries[i].doubts.isEmpty()) {
            // Keyed by position in the list, not by the item in the block, and stored only where
            // there are some.
            m_doubts.insert(static_cast<quint32>(i), entries[i].doubts);
        }
    }
    block->seal();
    m_blocks.push_back(std::move(block));
}

// The caller vouches that each ref's block number fits the order of the blocks and that doubts are
// keyed by position in refs; nothing is checked here.
Entries::Entries(BlockList blocks, std::vector<EntryRef> refs, QHash<quint32, QStringList> doubts)
    : m_blocks(std::move(blocks)), m_refs(std::move(refs)), m_doubts(std::move(doubts))
{
}

// Builds the entry anew at each call, strings and questions included; at() gives the same fields
// without that.
const Entry Entries::operator[](std::size_t i) const
{
    const RecordRef r = at(i);
    return {r.file(), r.record(), doubts(i)};
}

const QStringList &Entries::doubts(std::size_t i) const
{
    // Spares the lookup for a list without doubts.
    if (m_doubts.isEmpty()) {
        return noList();
    }
    const auto it = m_doubts.constFind(static_cast<quint32>(i));
    return it == m_doubts.constEnd() ? noList() : *it;
}

void Entries::clear()
{
    // Lets go of this list's share in the blocks; one that another list shares lives on.
    m_blocks.clear();
    m_refs.clear();
    m_doubts.clear();
}

} // namespace journal
