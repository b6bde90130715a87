// Records as a folder's reading keeps them. A department's folder holds
// hundreds of thousands, whose texts are a few thousand names and computers
// and the bank's own titles and answers: a block keeps each of its texts
// once, the bank's as references into the bank, and a record in some 120
// bytes and 16 a question. A whole Record is made only where one is asked
// for; what choosing, sorting and counting need is read in place.
#pragma once

#include "record.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <string_view>
#include <vector>

namespace journal {

class IndexCodec;

// A file's name as a reading keeps it, and back: the folder's own bytes on
// Linux, UTF-8 on Windows.
QByteArray fileNameBytes(const QString &name);
QString fileNameText(const char *bytes, qsizetype size);

// A record file read back: its name in the folder and its record.
struct Entry
{
    QString file; // its name in the folder, for the teacher to find it
    Record record;
    // What the folder says against the record, in the teacher's words (the
    // file's owner is another account than the record names): like a record
    // that does not add up, it counts only once a teacher accepts it.
    QStringList doubts {};
};

// The texts of a record a block keeps.
enum class Text : int {
    Version,
    BankDate,
    Computer,
    Account,
    Student,
    Group,
    RosterGroup,
    RosterSurname,
    RosterName,
    RosterPatronymic,
    Title,
    Grade,
    BankId,
};
inline constexpr int TextCount = 13;

class RecordBlock;

// One question of a record, read in place.
struct QuestionRef
{
    int work = 0;
    int number = 0;
    bool timedOut = false;
    bool right = false;
    signed char keyMark = -1; // by the bank's key: 1 right, 0 wrong, -1 cannot tell
    double seconds = 0;
    const QString *answer = nullptr; // never null
    int revision = 0; // a bank file's, at most 255 (255: that or later); 0: the compiled bank
};

// A record of a block, read in place; as long-lived as its block.
class RecordRef
{
public:
    RecordRef(const RecordBlock *block, quint32 item) : m_block(block), m_item(item) { }

    Record record() const;
    QString file() const;
    // The name's bytes, as fileNameBytes has them; valid as long as the block.
    std::string_view fileBytes() const;
    QString id() const;
    // The id's 16 bytes, or null where the id is not 32 hexadecimal digits.
    const quint8 *idBytes() const;
    const QString &text(Text which) const;
    const QString &student() const { return text(Text::Student); }
    const QString &computer() const { return text(Text::Computer); }
    const QString &account() const { return text(Text::Account); }
    const QString &group() const { return text(Text::Group); }
    const QString &title() const { return text(Text::Title); }
    const QString &grade() const { return text(Text::Grade); }
    int work() const;
    Ending endedBy() const;
    int right() const;
    int wrong() const;
    QDateTime started() const;
    QDateTime ended() const;
    // Milliseconds since 1970 (UTC) of the start; the day on its computer's clock.
    qint64 startedMs() const;
    QDate startedDay() const;
    int questionCount() const;
    QuestionRef question(int i) const;
    // What does not add up in it by the bank (checkRecord), found as it was read.
    const QStringList &checks() const;
    bool hasRosterChoice() const { return !text(Text::RosterSurname).isEmpty(); }

    const RecordBlock *block() const { return m_block; }
    quint32 item() const { return m_item; }

private:
    const RecordBlock *m_block;
    quint32 m_item;
};

// Records one thread read, and their texts. Filled by that thread, then
// shared read-only: a block never changes once another thread has it.
class RecordBlock
{
public:
    static constexpr quint32 None = 0xFFFFFFFFu;

    RecordBlock();
    ~RecordBlock();
    RecordBlock(const RecordBlock &) = delete;
    RecordBlock &operator=(const RecordBlock &) = delete;

    // The record, checked against the bank as it goes in; its index.
    quint32 add(const Record &record, const QString &file)
    {
        return addNamed(record, fileNameBytes(file));
    }
    // The same, its file named as the folder has it.
    quint32 addNamed(const Record &record, const QByteArray &fileName);
    // The same with the bank's marks and checks of it found before (by
    // keyMarksOf and checkRecord), out of the lock a shared block is under.
    quint32 addChecked(const Record &record, const QByteArray &fileName,
                       const QVarLengthArray<signed char, 8> &keyMarks, const QStringList &checks);
    // A record of another block, as it is there (its checks too).
    quint32 copy(const RecordBlock &from, quint32 item);
    // Room for so many records (six questions each) and names' bytes.
    void reserve(std::size_t records, std::size_t nameBytes);
    // Done adding: what only adding needed is let go.
    void seal();

    quint32 size() const { return static_cast<quint32>(m_records.size()); }
    RecordRef at(quint32 item) const { return {this, item}; }
    // The bytes it holds, about.
    std::size_t bytes() const;

private:
    friend class RecordRef;
    friend class IndexCodec;

    struct Time
    {
        qint64 ms = 0; // UTC, or the wall clock for a local time
        qint32 offset = 0; // seconds east of UTC
        quint8 spec = 0; // Spec
        quint8 pad[3] = {};
    };
    enum Spec : quint8 { Invalid, Offset, Utc, Local };
    struct Packed
    {
        Time started, ended;
        quint32 text[TextCount];
        quint32 file; // into m_names
        quint32 firstQuestion; // into m_questions
        quint32 checks; // into m_checks, or None
        quint32 idText; // a text where the id is not 32 hex digits, else None
        quint16 fileLength;
        quint16 work;
        quint8 id[16];
        quint8 endedBy, right, wrong, questionCount;
    };
    struct PackedQuestion
    {
        double seconds;
        quint32 answer; // a text, BankText | field, or None
        // number | work << 10 | timedOut << 20 | right << 21 | (keyMark + 1) << 22
        // | revision << 24
        quint32 place;
    };
    static constexpr quint32 BankText = 0x80000000u;

    static Time packTime(const QDateTime &time);
    static QDateTime unpackTime(const Time &time);
    quint32 intern(const QString &text);
    const QString &textAt(quint32 ref) const;

    std::vector<Packed> m_records;
    std::vector<PackedQuestion> m_questions;
    std::vector<QString> m_texts;
    std::vector<QStringList> m_checks;
    QByteArray m_names; // the files' names, UTF-8, one after another
    QHash<QString, quint32> m_textIndex; // while adding
};

using BlockList = std::vector<std::shared_ptr<const RecordBlock>>;

// Where an entry's record is: its block (in the list the entries share)
// and its place there.
struct EntryRef
{
    quint32 block = 0;
    quint32 item = 0;
};

// A reading's records, in the order of their files' names: read as a list
// of Entry (each made whole as it is read), or in place through at().
class Entries
{
public:
    Entries() = default;
    // Records made by hand (or written elsewhere), kept as a reading keeps them.
    Entries(const std::vector<Entry> &entries); // NOLINT: a list of entries is entries
    Entries(BlockList blocks, std::vector<EntryRef> refs, QHash<quint32, QStringList> doubts);

    std::size_t size() const { return m_refs.size(); }
    bool empty() const { return m_refs.empty(); }
    const Entry operator[](std::size_t i) const;
    const Entry front() const { return (*this)[0]; }
    const Entry back() const { return (*this)[size() - 1]; }
    RecordRef at(std::size_t i) const
    {
        const EntryRef &ref = m_refs[i];
        return m_blocks[ref.block]->at(ref.item);
    }
    QString file(std::size_t i) const { return at(i).file(); }
    const QStringList &doubts(std::size_t i) const;
    const BlockList &blocks() const { return m_blocks; }
    const std::vector<EntryRef> &refs() const { return m_refs; }
    void clear();

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Entry;

        const_iterator(const Entries *entries, std::size_t i) : m_entries(entries), m_i(i) { }
        const Entry operator*() const { return (*m_entries)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const Entries *m_entries;
        std::size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    BlockList m_blocks;
    std::vector<EntryRef> m_refs;
    QHash<quint32, QStringList> m_doubts; // few: by the entry's place
};

// The bank's texts as the records hold them, made once.
const QString &bankTitle(int work); // empty where the bank has no such work
const QString *bankAnswer(int work, int number, int field); // null where it has none

} // namespace journal
