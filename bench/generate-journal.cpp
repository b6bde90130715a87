// journal-generate: a faculty's academic year of tests as the journal keeps
// it, for the journal window's tests, its benchmarks and its screenshots.
//
//   journal-generate FOLDER --records N [--seed S] [--swap-key WORK.Q] [--from YYYY-MM-DD]
//                    [--roster FILE]
//
// Writes N record files into FOLDER (made if missing), named and written as
// the program writes them. max(30, N/35) students in groups of 20 to 28 take
// the 8 to 12 works of their course weekly over two semesters from --from
// (default 2026-09-01): the admission test to a work, its defence a week
// later and a final round at the semester's end, with retakes, absences,
// tests left half-way and time-outs. Answers follow a three-parameter
// logistic model whose parameters come from the seed (default 1); the same
// seed gives the same files. --swap-key scores question WORK.Q as a bank would
// whose key named its first wrong answer: students choose as before, and only
// that answer counts as right. The N records are the first N of the year by
// their end; a small N is the year's first weeks. --roster writes the
// faculty's students as a dean's office lists them (CSV, «Группа;ФИО», each
// group by surname), less one student in 97, who joined after the list was
// made.
#include "LRN1/selection.h"
#include "bank/bank.h"
#include "bank/records.h"
#include "journal/record.h"

#include "bankdate.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int QuestionsPerTest = 6;
constexpr double TimeLimit = 45.0;
constexpr int UtcOffset = 3 * 3600;
constexpr int WorkCount = static_cast<int>(bank::LabBlocks.size());

// std's distributions and std::shuffle are not the same in every standard
// library: a seed gives the same journal with libstdc++, the only library
// this runs with.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) { }

    double uniform(double low = 0, double high = 1)
    {
        return std::uniform_real_distribution<double>(low, high)(m_engine);
    }
    double normal(double mean = 0, double sd = 1)
    {
        return std::normal_distribution<double>(mean, sd)(m_engine);
    }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }
    int below(int n) { return between(0, n - 1); }
    bool chance(double p) { return uniform() < p; }
    template<typename T> void shuffle(std::vector<T> &items)
    {
        std::shuffle(items.begin(), items.end(), m_engine);
    }

private:
    std::mt19937_64 m_engine;
};

// Ids from the seed, not journal::newId: the same seed must give the same
// file names. SplitMix64 is a bijection, so no two records share a prefix
// of sixteen digits.
std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

QString recordId(std::uint64_t seed, std::uint64_t index)
{
    const std::uint64_t base = splitMix(seed ^ 0x6a6f75726e616cULL);
    return QStringLiteral("%1%2")
        .arg(splitMix(base + 2 * index), 16, 16, QLatin1Char('0'))
        .arg(splitMix(base + 2 * index + 1), 16, 16, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Names

// Male forms; feminine() makes the female ones.
static constexpr const char *Surnames[] = {
    "Иванов",      "Смирнов",    "Кузнецов",    "Попов",     "Васильев",      "Петров",
    "Соколов",     "Михайлов",   "Новиков",     "Фёдоров",   "Морозов",       "Волков",
    "Алексеев",    "Лебедев",    "Семёнов",     "Егоров",    "Павлов",        "Козлов",
    "Степанов",    "Николаев",   "Орлов",       "Андреев",   "Макаров",       "Никитин",
    "Захаров",     "Зайцев",     "Соловьёв",    "Борисов",   "Яковлев",       "Григорьев",
    "Романов",     "Воробьёв",   "Сергеев",     "Кузьмин",   "Фролов",        "Александров",
    "Дмитриев",    "Королёв",    "Гусев",       "Киселёв",   "Ильин",         "Максимов",
    "Поляков",     "Сорокин",    "Виноградов",  "Ковалёв",   "Белов",         "Медведев",
    "Антонов",     "Тарасов",    "Жуков",       "Баранов",   "Филиппов",      "Комаров",
    "Давыдов",     "Беляев",     "Герасимов",   "Богданов",  "Осипов",        "Сидоров",
    "Матвеев",     "Титов",      "Марков",      "Миронов",   "Крылов",        "Куликов",
    "Карпов",      "Власов",     "Мельников",   "Денисов",   "Гаврилов",      "Тихонов",
    "Казаков",     "Афанасьев",  "Данилов",     "Савельев",  "Тимофеев",      "Фомин",
    "Чернов",      "Абрамов",    "Мартынов",    "Ефимов",    "Федотов",       "Щербаков",
    "Назаров",     "Калинин",    "Исаев",       "Чернышёв",  "Быков",         "Маслов",
    "Родионов",    "Коновалов",  "Лазарев",     "Воронин",   "Климов",        "Филатов",
    "Пономарёв",   "Голубев",    "Кудрявцев",   "Прохоров",  "Наумов",        "Потапов",
    "Журавлёв",    "Овчинников", "Трофимов",    "Леонов",    "Соболев",       "Ермаков",
    "Колесников",  "Гончаров",   "Емельянов",   "Никифоров", "Грачёв",        "Котов",
    "Гришин",      "Ефремов",    "Архипов",     "Громов",    "Кириллов",      "Малышев",
    "Панов",       "Моисеев",    "Румянцев",    "Акимов",    "Кондратьев",    "Бирюков",
    "Горбунов",    "Анисимов",   "Ерёмин",      "Тихомиров", "Галкин",        "Лукьянов",
    "Михеев",      "Скворцов",   "Юдин",        "Белоусов",  "Нестеров",      "Симонов",
    "Прокофьев",   "Харитонов",  "Князев",      "Цветков",   "Левин",         "Митрофанов",
    "Воронов",     "Аксёнов",    "Софронов",    "Мальцев",   "Логинов",       "Горшков",
    "Савин",       "Краснов",    "Майоров",     "Демидов",   "Елисеев",       "Рыбаков",
    "Сафонов",     "Плотников",  "Дёмин",       "Хохлов",    "Жданов",        "Блинов",
    "Кулагин",     "Рябов",      "Зуев",        "Суханов",   "Третьяков",     "Лапин",
    "Блохин",      "Вишневский", "Березовский", "Успенский", "Покровский",    "Островский",
    "Соколовский", "Савицкий",   "Троицкий",    "Жуковский", "Добровольский", "Рождественский",
    "Толстой",     "Донской",    "Полевой",     "Шевченко",  "Коваленко",     "Бондаренко",
    "Ткаченко",    "Кравченко",  "Ковальчук",   "Мельничук", "Черных",        "Седых",
    "Белых",       "Долгих",
};

struct MaleName
{
    const char *name;
    const char *son; // the patronymics of his children
    const char *daughter;
};

static constexpr MaleName MaleNames[] = {
    {"Александр", "Александрович", "Александровна"},
    {"Алексей", "Алексеевич", "Алексеевна"},
    {"Андрей", "Андреевич", "Андреевна"},
    {"Антон", "Антонович", "Антоновна"},
    {"Артём", "Артёмович", "Артёмовна"},
    {"Арсений", "Арсеньевич", "Арсеньевна"},
    {"Борис", "Борисович", "Борисовна"},
    {"Вадим", "Вадимович", "Вадимовна"},
    {"Валерий", "Валерьевич", "Валерьевна"},
    {"Василий", "Васильевич", "Васильевна"},
    {"Виктор", "Викторович", "Викторовна"},
    {"Виталий", "Витальевич", "Витальевна"},
    {"Владимир", "Владимирович", "Владимировна"},
    {"Владислав", "Владиславович", "Владиславовна"},
    {"Вячеслав", "Вячеславович", "Вячеславовна"},
    {"Геннадий", "Геннадьевич", "Геннадьевна"},
    {"Георгий", "Георгиевич", "Георгиевна"},
    {"Глеб", "Глебович", "Глебовна"},
    {"Григорий", "Григорьевич", "Григорьевна"},
    {"Даниил", "Даниилович", "Данииловна"},
    {"Денис", "Денисович", "Денисовна"},
    {"Дмитрий", "Дмитриевич", "Дмитриевна"},
    {"Евгений", "Евгеньевич", "Евгеньевна"},
    {"Егор", "Егорович", "Егоровна"},
    {"Иван", "Иванович", "Ивановна"},
    {"Игорь", "Игоревич", "Игоревна"},
    {"Илья", "Ильич", "Ильинична"},
    {"Кирилл", "Кириллович", "Кирилловна"},
    {"Константин", "Константинович", "Константиновна"},
    {"Леонид", "Леонидович", "Леонидовна"},
    {"Максим", "Максимович", "Максимовна"},
    {"Матвей", "Матвеевич", "Матвеевна"},
    {"Михаил", "Михайлович", "Михайловна"},
    {"Никита", "Никитич", "Никитична"},
    {"Николай", "Николаевич", "Николаевна"},
    {"Олег", "Олегович", "Олеговна"},
    {"Павел", "Павлович", "Павловна"},
    {"Пётр", "Петрович", "Петровна"},
    {"Роман", "Романович", "Романовна"},
    {"Руслан", "Русланович", "Руслановна"},
    {"Сергей", "Сергеевич", "Сергеевна"},
    {"Станислав", "Станиславович", "Станиславовна"},
    {"Степан", "Степанович", "Степановна"},
    {"Тимофей", "Тимофеевич", "Тимофеевна"},
    {"Тимур", "Тимурович", "Тимуровна"},
    {"Фёдор", "Фёдорович", "Фёдоровна"},
    {"Юрий", "Юрьевич", "Юрьевна"},
    {"Ярослав", "Ярославович", "Ярославовна"},
};

static constexpr const char *FemaleNames[] = {
    "Александра", "Алина",     "Алёна",   "Алиса",    "Анастасия", "Ангелина", "Анна",
    "Валентина",  "Валерия",   "Варвара", "Вера",     "Вероника",  "Виктория", "Галина",
    "Дарья",      "Диана",     "Ева",     "Евгения",  "Екатерина", "Елена",    "Елизавета",
    "Злата",      "Ирина",     "Карина",  "Кристина", "Ксения",    "Лариса",   "Любовь",
    "Людмила",    "Маргарита", "Марина",  "Мария",    "Милана",    "Надежда",  "Наталья",
    "Нина",       "Оксана",    "Ольга",   "Полина",   "Светлана",  "София",    "Таисия",
    "Татьяна",    "Ульяна",    "Юлия",    "Яна",
};

QString feminine(const QString &male)
{
    if (male.endsWith(QStringLiteral("ий")) || male.endsWith(QStringLiteral("ой"))) {
        return male.chopped(2) + QStringLiteral("ая");
    }
    for (const QString &ending : {QStringLiteral("ов"), QStringLiteral("ев"), QStringLiteral("ёв"),
                                  QStringLiteral("ин"), QStringLiteral("ын")}) {
        if (male.endsWith(ending)) {
            return male + QChar(u'а');
        }
    }
    return male; // Шевченко, Ковальчук, Черных
}

// ---------------------------------------------------------------------------
// The faculty

struct Programme
{
    const char *code; // as the group's name has it
    const char *login; // as logins have it
    double women; // their share among its students
};

static constexpr Programme Programmes[] = {
    {"ИБ", "ib", 0.25}, {"ТБ", "tb", 0.40}, {"ЭК", "ek", 0.65}, {"ПБ", "pb", 0.30},
    {"ХТ", "ht", 0.55}, {"ЭБ", "eb", 0.50}, {"ТМ", "tm", 0.20}, {"СТ", "st", 0.30},
    {"БТ", "bt", 0.60}, {"АТ", "at", 0.15},
};
// The first five are the large ones.
constexpr int CommonProgrammes = 5;
constexpr int FirstYear = 21;
constexpr int LastYear = 25;

struct Room
{
    const char *name;
    int computers;
    bool personal; // personal logins and the account's full name; else the shared "student"
};

// More rooms than these are numbered on (roomAt).
static constexpr Room NamedRooms[] = {
    {"lab3", 16, false}, {"lab5", 12, true},  {"lab1", 14, false}, {"lab2", 15, false},
    {"lab4", 12, true},  {"lab6", 16, false}, {"lab7", 14, true},  {"lab8", 16, false},
};

struct RoomInfo
{
    QString name;
    int computers = 0;
    bool personal = false;
};

RoomInfo roomAt(int index)
{
    constexpr int named = static_cast<int>(std::size(NamedRooms));
    if (index < named) {
        const Room &r = NamedRooms[index];
        return {QString::fromUtf8(r.name), r.computers, r.personal};
    }
    const int k = index - named;
    return {QStringLiteral("lab%1").arg(9 + k), 12 + (k * 3) % 5, k % 3 == 1};
}

struct Time
{
    int hour;
    int minute;
};

// The lab's blocks of 90 minutes.
static constexpr Time Blocks[] = {{8, 30}, {10, 10}, {11, 50}, {14, 0}, {15, 40}};
constexpr int BlockCount = static_cast<int>(std::size(Blocks));
constexpr qint64 BlockMs = 90 * 60 * 1000;

// Days without classes.
static constexpr std::array<int, 2> Holidays[] = {
    {11, 4}, {12, 31}, {1, 1},  {1, 2}, {1, 3}, {1, 4}, {1, 5},  {1, 6},
    {1, 7},  {1, 8},   {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12},
};

// Weeks from the Monday of the year's first; sixteen each.
constexpr int SemesterWeeks[2] = {0, 23};
constexpr int WeeksPerSemester = 16;

enum class Habit : std::uint8_t {
    Plain, // Иванов Иван, ИБ-21
    NoComma,
    Initials,
    LowerCase,
    Patronymic,
    Commas, // as the form's label reads: Иванов, Иван, ИБ-21
    NameFirst,
    GroupUnhyphenated,
};

struct Student
{
    int group = 0;
    int unit = 0;
    QString surname;
    QString name;
    QString patronymic;
    QString login;
    double theta = 0;
    double pace = 1; // multiplies the seconds a question takes
    Habit habit = Habit::Plain;
    bool writesYo = true; // many type е for ё
    bool writesSubgroup = true;
};

struct Group
{
    QString name;
    std::vector<int> works; // block indices in the course's order
};

// A group, or a subgroup that has its own sessions.
struct Unit
{
    int group = 0;
    int subgroup = 0; // 0: the whole group
    int room = 0;
    std::vector<int> students;
    std::array<int, 2> day {}; // Monday 0, per semester
    std::array<int, 2> block {};
};

struct Faculty
{
    std::vector<Group> groups;
    std::vector<Unit> units;
    std::vector<Student> students;
    std::vector<RoomInfo> rooms;
};

void splitIntoGroups(int students, Random &random, std::vector<int> &sizes)
{
    int count = std::max(1, static_cast<int>(std::lround(students / 24.0)));
    while (count > 1 && students < 20 * count) {
        --count;
    }
    while (students > 28 * count) {
        ++count;
    }
    if (count == 1 && students > 28) {
        count = 2; // two small groups rather than one too large
    }
    sizes.assign(count, students / count);
    for (int i = 0; i < students % count; ++i) {
        ++sizes[i];
    }
    // Uneven, within 20..28 where the total allows it.
    for (int i = 0; i < 3 * count; ++i) {
        const int from = random.below(count);
        const int to = random.below(count);
        const int moved = random.between(1, 3);
        if (from != to && sizes[from] - moved >= 20 && sizes[to] + moved <= 28) {
            sizes[from] -= moved;
            sizes[to] += moved;
        }
    }
}

QString groupName(const Programme &programme, int year, int number)
{
    QString name = QString::fromUtf8(programme.code) + u'-' + QString::number(year);
    return number > 0 ? name + u'-' + QString::number(number) : name;
}

Faculty makeFaculty(int studentCount, int records, Random &random)
{
    Faculty f;
    std::vector<int> sizes;
    splitIntoGroups(studentCount, random, sizes);
    const int groupCount = static_cast<int>(sizes.size());

    // Programmes and years; a pair held by several groups numbers them.
    std::vector<std::array<int, 2>> kinds(groupCount);
    for (auto &kind : kinds) {
        kind[0] = random.chance(0.7) ? random.below(CommonProgrammes)
                                     : random.below(static_cast<int>(std::size(Programmes)));
        kind[1] = random.between(FirstYear, LastYear);
    }
    std::vector<int> loginSerial(std::size(Programmes) * (LastYear - FirstYear + 1));
    for (int &serial : loginSerial) {
        serial = random.between(100, 400);
    }
    for (int g = 0; g < groupCount; ++g) {
        const int same = static_cast<int>(std::count(kinds.begin(), kinds.end(), kinds[g]));
        const int number = same == 1
            ? 0
            : static_cast<int>(std::count(kinds.begin(), kinds.begin() + g, kinds[g])) + 1;
        Group group;
        group.name = groupName(Programmes[kinds[g][0]], kinds[g][1], number);
        std::vector<int> all(WorkCount);
        for (int w = 0; w < WorkCount; ++w) {
            all[w] = w;
        }
        random.shuffle(all);
        all.resize(random.between(8, 12));
        std::sort(all.begin(), all.end());
        // Benches are shared: groups start the cycle at different works.
        std::rotate(all.begin(), all.begin() + random.below(static_cast<int>(all.size())),
                    all.end());
        group.works = all;
        f.groups.push_back(group);
    }
    // Each student-work gives some 3.7 tests; a course short of records
    // gets more works.
    const auto expected = [&] {
        double sum = 0;
        for (int g = 0; g < groupCount; ++g) {
            sum += 3.7 * sizes[g] * static_cast<double>(f.groups[g].works.size());
        }
        return sum;
    };
    for (int tries = 0; expected() < 1.06 * records && tries < 100 * groupCount; ++tries) {
        Group &group = f.groups[random.below(groupCount)];
        if (group.works.size() < 12) {
            for (int w = random.below(WorkCount);; w = (w + 1) % WorkCount) {
                if (std::find(group.works.begin(), group.works.end(), w) == group.works.end()) {
                    group.works.push_back(w);
                    break;
                }
            }
        }
    }

    for (int g = 0; g < groupCount; ++g) {
        const Programme &programme = Programmes[kinds[g][0]];
        const double mean = random.normal(0, 0.3);
        const bool split = random.chance(0.3);
        const int firstUnit = static_cast<int>(f.units.size());
        for (int sub = 0; sub < (split ? 2 : 1); ++sub) {
            Unit unit;
            unit.group = g;
            unit.subgroup = split ? sub + 1 : 0;
            f.units.push_back(unit);
        }
        std::vector<std::array<int, 3>> taken; // within the group
        for (int i = 0; i < sizes[g]; ++i) {
            Student s;
            s.group = g;
            s.unit = firstUnit + (split && i >= sizes[g] / 2 ? 1 : 0);
            const bool woman = random.chance(programme.women);
            int surname = 0;
            int name = 0;
            do {
                surname = random.below(static_cast<int>(std::size(Surnames)));
                name = woman ? random.below(static_cast<int>(std::size(FemaleNames)))
                             : random.below(static_cast<int>(std::size(MaleNames)));
            } while (std::find(taken.begin(), taken.end(), std::array {surname, name, int(woman)})
                     != taken.end());
            taken.push_back({surname, name, int(woman)});
            const QString male = QString::fromUtf8(Surnames[surname]);
            const MaleName &father
                = MaleNames[random.below(static_cast<int>(std::size(MaleNames)))];
            s.surname = woman ? feminine(male) : male;
            s.name = QString::fromUtf8(woman ? FemaleNames[name] : MaleNames[name].name);
            s.patronymic = QString::fromUtf8(woman ? father.daughter : father.son);
            int &serial
                = loginSerial[static_cast<std::size_t>(kinds[g][0]) * (LastYear - FirstYear + 1)
                              + static_cast<std::size_t>(kinds[g][1] - FirstYear)];
            s.login = QStringLiteral("s%1%2%3")
                          .arg(kinds[g][1])
                          .arg(QLatin1String(programme.login))
                          .arg(serial++, 4, 10, QLatin1Char('0'));
            s.theta = mean + random.normal(0, std::sqrt(1 - 0.3 * 0.3));
            s.pace = std::exp(random.normal(0, 0.2));
            const double habit = random.uniform();
            constexpr std::pair<double, Habit> habits[] = {
                {0.008, Habit::NoComma},
                {0.014, Habit::Initials},
                {0.020, Habit::LowerCase},
                {0.026, Habit::Patronymic},
                {0.031, Habit::Commas},
                {0.034, Habit::NameFirst},
                {0.037, Habit::GroupUnhyphenated},
            };
            for (const auto &[below, kind] : habits) {
                if (habit < below) {
                    s.habit = kind;
                    break;
                }
            }
            s.writesYo = random.chance(0.4);
            s.writesSubgroup = random.chance(0.75);
            f.units[s.unit].students.push_back(static_cast<int>(f.students.size()));
            f.students.push_back(s);
        }
    }

    // Rooms enough for some 20 units each, two at least; a free slot per
    // semester in each.
    const int roomCount = std::max(2, static_cast<int>((f.units.size() + 19) / 20));
    for (int r = 0; r < roomCount; ++r) {
        f.rooms.push_back(roomAt(r));
    }
    for (int semester = 0; semester < 2; ++semester) {
        std::vector<std::vector<bool>> taken(roomCount, std::vector<bool>(5 * BlockCount, false));
        for (std::size_t u = 0; u < f.units.size(); ++u) {
            Unit &unit = f.units[u];
            unit.room = static_cast<int>(u % static_cast<std::size_t>(roomCount));
            int slot = 0;
            do {
                slot = random.below(5 * BlockCount);
            } while (taken[unit.room][slot]);
            taken[unit.room][slot] = true;
            unit.day[semester] = slot / BlockCount;
            unit.block[semester] = slot % BlockCount;
        }
    }
    return f;
}

// ---------------------------------------------------------------------------
// The name as typed

QString withTypo(const QString &word, Random &random)
{
    if (word.size() < 4) {
        return word;
    }
    const int at = random.between(1, static_cast<int>(word.size()) - 2);
    QString typo = word;
    switch (random.below(3)) {
    case 0: {
        // Qt 5's QString hands out QCharRef, which std::swap does not take.
        const QChar first = typo[at];
        typo[at] = typo[at + 1];
        typo[at + 1] = first;
        break;
    }
    case 1:
        typo.remove(at, 1);
        break;
    default:
        typo.insert(at, typo[at]);
        break;
    }
    return typo;
}

QString typedStudent(const Student &s, const Faculty &f, Random &random)
{
    const auto plain = [&](const QString &text) {
        return s.writesYo ? text : QString(text).replace(u'ё', u'е');
    };
    QString surname = plain(s.surname);
    const QString name = plain(s.name);
    const Unit &unit = f.units[s.unit];
    QString group = f.groups[s.group].name;
    if (unit.subgroup > 0 && s.writesSubgroup) {
        group += u'/' + QString::number(unit.subgroup);
    }
    if (random.chance(0.012)) {
        surname = withTypo(surname, random);
    }
    QString typed;
    switch (s.habit) {
    case Habit::Plain:
        typed = surname + u' ' + name + QStringLiteral(", ") + group;
        break;
    case Habit::NoComma:
        typed = surname + u' ' + name + u' ' + group;
        break;
    case Habit::Initials:
        typed = surname + u' ' + name.left(1) + u'.'
            + (random.chance(0.5) ? s.patronymic.left(1) + u'.' : QString()) + QStringLiteral(", ")
            + group;
        break;
    case Habit::LowerCase:
        typed = (surname + u' ' + name + QStringLiteral(", ") + group).toLower();
        break;
    case Habit::Patronymic:
        typed = surname + u' ' + name + u' ' + plain(s.patronymic) + QStringLiteral(", ") + group;
        break;
    case Habit::Commas:
        typed = surname + QStringLiteral(", ") + name + QStringLiteral(", ") + group;
        break;
    case Habit::NameFirst:
        typed = name + u' ' + surname + QStringLiteral(", ") + group;
        break;
    case Habit::GroupUnhyphenated:
        typed = surname + u' ' + name + QStringLiteral(", ") + QString(group).remove(u'-');
        break;
    }
    if (random.chance(0.012)) {
        switch (random.below(4)) {
        case 0:
            typed.replace(typed.indexOf(u' '), 1, QStringLiteral("  "));
            break;
        case 1:
            typed += u' ';
            break;
        case 2:
            typed.replace(QStringLiteral(", "), QStringLiteral(" , "));
            break;
        default:
            typed.replace(QStringLiteral(", "), QStringLiteral(","));
            break;
        }
    }
    return typed;
}

// ---------------------------------------------------------------------------
// The bank as the model sees it

struct Item
{
    double a = 1; // discrimination
    double b = 0; // difficulty
    std::array<double, 3> lure {}; // how often each wrong answer is chosen, relative
    double baseSeconds = 15; // the median for an average student
};

struct SwapKey
{
    int work = -1; // block index
    int number = 0;
};

std::vector<std::vector<Item>> makeItems(SwapKey swap, Random &random)
{
    std::vector<std::vector<Item>> items(WorkCount);
    for (int w = 0; w < WorkCount; ++w) {
        for (const bank::BankQuestion &q : bank::LabBlocks[w]->questions) {
            Item item;
            item.b = random.normal(-0.6, 0.9);
            item.a = random.uniform(0.7, 2.2);
            for (double &lure : item.lure) {
                lure = random.uniform(0.2, 1.2);
            }
            if (random.chance(0.1)) {
                item.lure[random.below(3)] = 0.004; // a wrong answer nobody believes
            }
            // Reading: the question and the four answers.
            qsizetype chars = bank::toQString(q.text).size();
            for (const bank::Text answer : q.answers.field) {
                chars += bank::toQString(answer).size();
            }
            item.baseSeconds = std::clamp(3.0 + static_cast<double>(chars) / 24.0, 8.0, 25.0);
            items[w].push_back(item);
        }
    }
    if (swap.work >= 0) {
        // A wrong key shows only where the answer it names is chosen at all.
        double &named = items[swap.work][swap.number - 1].lure[0];
        named = std::max(named, 0.6);
    }
    return items;
}

// ---------------------------------------------------------------------------
// Tests

struct Answer
{
    std::uint8_t number = 0; // 1-based in the block
    std::int8_t field = -1; // chosen; -1 when time ran out
    bool right = false;
    std::uint16_t tenths = 0;
};

struct Test
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    int student = 0;
    std::uint8_t work = 0; // block index
    std::uint16_t room = 0;
    std::uint8_t computer = 0; // from 1
    journal::Ending ending = journal::Ending::Grade;
    std::uint8_t count = 0;
    std::array<Answer, QuestionsPerTest> answers {};
    QString typed; // the student field where names are typed

    int rightCount() const
    {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            n += answers[i].right ? 1 : 0;
        }
        return n;
    }
};

class Year
{
public:
    Year(Faculty &faculty, const std::vector<std::vector<Item>> &items, QDate from, SwapKey swap,
         Random &random)
        : m_f(faculty), m_items(items), m_from(from), m_swap(swap), m_random(random),
          m_failures(faculty.students.size())
    {
    }

    std::vector<Test> run()
    {
        for (int semester = 0; semester < 2; ++semester) {
            for (std::size_t u = 0; u < m_f.units.size(); ++u) {
                runSemester(static_cast<int>(u), semester);
            }
        }
        return std::move(m_tests);
    }

private:
    struct Later
    {
        qint64 atMs;
        int student; // place in the unit
        int work;
    };

    static bool holiday(QDate day)
    {
        for (const auto &[month, dayOfMonth] : Holidays) {
            if (day.month() == month && day.day() == dayOfMonth) {
                return true;
            }
        }
        return false;
    }

    void runSemester(int u, int semester)
    {
        const Unit &unit = m_f.units[u];
        const Group &group = m_f.groups[unit.group];
        const QDate monday = m_from.addDays(1 - m_from.dayOfWeek());
        std::vector<QDate> days;
        for (int week = 0; week < WeeksPerSemester; ++week) {
            const QDate day
                = monday.addDays(7 * (SemesterWeeks[semester] + week) + unit.day[semester]);
            if (day >= m_from && !holiday(day)) {
                days.push_back(day);
            }
        }
        const int n = static_cast<int>(days.size());
        const std::size_t half = (group.works.size() + 1) / 2;
        const std::vector<int> works = semester == 0
            ? std::vector<int>(group.works.begin(), group.works.begin() + half)
            : std::vector<int>(group.works.begin() + half, group.works.end());
        const int w = static_cast<int>(works.size());
        if (n < 4 || w == 0) {
            return;
        }
        // The first session is the safety briefing; each work is admitted to
        // and defended a week later; the last but one is the final round, the
        // last for what is left.
        std::vector<std::vector<int>> planned(n);
        for (int j = 0; j < w; ++j) {
            const int admission = 1 + j * (n - 3) / w;
            planned[admission + 1].insert(planned[admission + 1].begin(), works[j]);
            planned[admission].push_back(works[j]);
        }
        planned[n - 2].insert(planned[n - 2].end(), works.begin(), works.end());

        std::vector<std::vector<int>> pending(unit.students.size()); // by place in the unit
        for (int session = 0; session < n; ++session) {
            const Time block = Blocks[unit.block[semester]];
            const qint64 startMs = QDateTime(days[session], QTime(block.hour, block.minute), m_zone)
                                       .toMSecsSinceEpoch();
            runSession(unit, startMs, planned[session], session == n - 1, pending);
        }
    }

    qint64 seconds(double low, double high)
    {
        return static_cast<qint64>(m_random.uniform(low, high) * 1000);
    }

    void runSession(const Unit &unit, qint64 startMs, const std::vector<int> &planned, bool last,
                    std::vector<std::vector<int>> &pending)
    {
        const RoomInfo &room = m_f.rooms[unit.room];
        // Students by their place in the unit.
        const std::size_t size = unit.students.size();
        std::vector<int> present;
        std::vector<std::vector<int>> tasks(size);
        for (std::size_t i = 0; i < size; ++i) {
            std::vector<int> &mine = tasks[i];
            mine = pending[i];
            mine.insert(mine.end(), planned.begin(), planned.end());
            pending[i].clear();
            if (m_random.chance(last ? 0.03 : 0.06)) {
                // Absent: it waits for the next session, if there is one.
                if (!last) {
                    pending[i] = mine;
                }
                continue;
            }
            present.push_back(static_cast<int>(i));
        }
        m_random.shuffle(present);
        std::vector<qint64> computerFree(room.computers, startMs);
        std::vector<qint64> clock(size, 0);
        std::vector<int> computer(size, 0);
        std::vector<std::pair<qint64, int>> arrivals;
        for (std::size_t k = 0; k < present.size(); ++k) {
            computer[present[k]] = static_cast<int>(k % static_cast<std::size_t>(room.computers));
            arrivals.push_back({startMs + seconds(60, 20 * 60), present[k]});
        }
        std::sort(arrivals.begin(), arrivals.end());
        const qint64 endMs = startMs + BlockMs;
        std::vector<Later> later;
        const auto take = [&](int i, int work, qint64 wantMs, bool sameDayAllowed) {
            const int s = unit.students[i];
            for (;;) {
                const int c = computer[i];
                const qint64 at = std::max({wantMs, clock[i], computerFree[c] + seconds(10, 40)});
                const Test &test = runTest(s, work, unit.room, c, at);
                clock[i] = test.endMs + seconds(20, 150);
                computerFree[c] = test.endMs;
                wantMs = clock[i];
                if (test.ending != journal::Ending::Grade) {
                    if (m_random.chance(0.85)) {
                        continue; // begun again at once
                    }
                    if (!last) {
                        pending[i].push_back(work);
                    }
                    return;
                }
                const int right = test.rightCount();
                const bool failed = right <= 3 && m_random.chance(0.6);
                const bool better = right == 4 && m_random.chance(0.06);
                if ((failed || better) && m_failures[s][work] < 4) {
                    const qint64 then = clock[i] + seconds(10 * 60, 35 * 60);
                    if (sameDayAllowed && then + 4 * 60 * 1000 < endMs && m_random.chance(0.5)) {
                        later.push_back({then, i, work});
                    } else if (failed && !last) {
                        pending[i].push_back(work);
                    }
                }
                return;
            }
        };
        for (const auto &[atMs, i] : arrivals) {
            for (const int work : tasks[i]) {
                take(i, work, atMs, true);
            }
        }
        // Same-day retakes after the work at the bench, in the order they come.
        while (!later.empty()) {
            const auto next
                = std::min_element(later.begin(), later.end(), [](const Later &x, const Later &y) {
                      return std::tie(x.atMs, x.student) < std::tie(y.atMs, y.student);
                  });
            const Later l = *next;
            later.erase(next);
            take(l.student, l.work, l.atMs, l.atMs + 20 * 60 * 1000 < endMs);
        }
    }

    // One test, begun at startMs; returns it as kept.
    const Test &runTest(int s, int work, int room, int computer, qint64 startMs)
    {
        const Student &student = m_f.students[s];
        const bank::LabBlock &block = *bank::LabBlocks[work];
        const int size = block.questionCount();
        Test test;
        test.startMs = startMs;
        test.student = s;
        test.work = static_cast<std::uint8_t>(work);
        test.room = static_cast<std::uint16_t>(room);
        test.computer = static_cast<std::uint8_t>(computer + 1);
        if (!m_f.rooms[room].personal) {
            test.typed = typedStudent(student, m_f, m_random);
        }

        // Which questions: as the test window picks them.
        std::array<int, QuestionsPerTest> numbers {};
        const int first = m_random.below(size) + 1;
        for (int k = 0; k < QuestionsPerTest; ++k) {
            if (size == QuestionsPerTest) {
                numbers[k] = (first - 1 + k) % size + 1;
                continue;
            }
            int candidate = k == 0 ? first : 0;
            while (candidate == 0
                   || std::find(numbers.begin(), numbers.begin() + k, candidate)
                       != numbers.begin() + k) {
                candidate = m_random.below(size) + 1;
            }
            numbers[k] = candidate;
        }

        // Left half-way, or cut short by the program's end.
        int asked = QuestionsPerTest;
        const double cut = m_random.uniform();
        if (cut < 0.04) {
            test.ending = journal::Ending::Exit;
            asked = m_random.chance(0.25) ? 0 : m_random.between(1, 5);
        } else if (cut < 0.05) {
            test.ending = journal::Ending::Quit;
            asked = m_random.between(0, 5);
        }

        // A failed test sends the student back to the manual.
        std::uint8_t &failures = m_failures[s][work];
        const double theta = student.theta + 0.25 * std::min<int>(failures, 2);
        double elapsed = m_random.uniform(0.05, 0.4); // the window opening
        for (int k = 0; k < asked; ++k) {
            const Item &item = m_items[work][numbers[k] - 1];
            Answer &answer = test.answers[k];
            answer.number = static_cast<std::uint8_t>(numbers[k]);
            const double p = 0.25 + 0.75 / (1 + std::exp(-item.a * (theta - item.b)));
            const bool knows = m_random.chance(p);
            if (knows) {
                answer.field = 0;
            } else {
                const double total = item.lure[0] + item.lure[1] + item.lure[2];
                double pick = m_random.uniform(0, total);
                answer.field = 3;
                for (int i = 0; i < 3; ++i) {
                    if (pick < item.lure[i]) {
                        answer.field = static_cast<std::int8_t>(i + 1);
                        break;
                    }
                    pick -= item.lure[i];
                }
            }
            // Weaker students read longer; a guess hesitates.
            const double median
                = item.baseSeconds * student.pace * std::exp(-0.2 * theta) * (knows ? 1.0 : 1.15);
            double secs = median * std::exp(m_random.normal(0, 0.35));
            if (secs >= TimeLimit) {
                answer.field = -1;
                secs = TimeLimit;
            }
            secs = std::max(0.7, std::round(secs * 10) / 10);
            answer.tenths = static_cast<std::uint16_t>(std::lround(secs * 10));
            const bool swapped = work == m_swap.work && numbers[k] == m_swap.number;
            answer.right = answer.field == (swapped ? 1 : 0);
            elapsed += secs + m_random.uniform(0.02, 0.15);
        }
        test.count = static_cast<std::uint8_t>(asked);
        if (test.ending != journal::Ending::Grade) {
            elapsed += m_random.uniform(1, 30); // on the question left open
        } else if (test.rightCount() <= 3) {
            failures = static_cast<std::uint8_t>(std::min(failures + 1, 255));
        }
        test.endMs = startMs + static_cast<qint64>(elapsed * 1000);
        m_tests.push_back(std::move(test));
        return m_tests.back();
    }

    Faculty &m_f;
    const std::vector<std::vector<Item>> &m_items;
    QDate m_from;
    SwapKey m_swap;
    Random &m_random;
    std::vector<std::array<std::uint8_t, WorkCount>> m_failures;
    std::vector<Test> m_tests;
    QTimeZone m_zone {UtcOffset};
};

// ---------------------------------------------------------------------------
// Writing

struct Texts
{
    std::vector<QString> titles;
    std::vector<std::vector<std::array<QString, 4>>> answers;
};

Texts bankTexts()
{
    Texts t;
    for (const bank::LabBlock *block : bank::LabBlocks) {
        t.titles.push_back(bank::toQString(block->title));
        std::vector<std::array<QString, 4>> answers;
        for (const bank::BankQuestion &q : block->questions) {
            std::array<QString, 4> fields;
            for (std::size_t i = 0; i < 4; ++i) {
                fields[i] = bank::toQString(q.answers.field[i]);
            }
            answers.push_back(fields);
        }
        t.answers.push_back(answers);
    }
    return t;
}

journal::Record toRecord(const Test &test, const Faculty &f, const Texts &texts,
                         const QTimeZone &zone, QString id)
{
    const Student &student = f.students[test.student];
    const RoomInfo &room = f.rooms[test.room];
    journal::Record r;
    r.id = std::move(id);
    r.version = QStringLiteral(TAMVIRON_VERSION);
    r.bankDate = QStringLiteral(BANK_DATE);
    r.computer = room.name + QStringLiteral("-pc%1").arg(test.computer, 2, 10, QLatin1Char('0'));
    if (room.personal) {
        r.account = student.login;
        r.student = student.surname + u' ' + student.name + u' ' + student.patronymic;
    } else {
        r.account = QStringLiteral("student");
        r.student = test.typed;
    }
    r.work = bank::LabBlocks[test.work]->labNumber;
    r.title = texts.titles[test.work];
    r.started = QDateTime::fromMSecsSinceEpoch(test.startMs, zone);
    r.ended = QDateTime::fromMSecsSinceEpoch(test.endMs, zone);
    r.endedBy = test.ending;
    for (int k = 0; k < test.count; ++k) {
        const Answer &a = test.answers[k];
        journal::Question q;
        q.work = r.work;
        q.number = a.number;
        q.timedOut = a.field < 0;
        if (!q.timedOut) {
            q.answer = texts.answers[test.work][a.number - 1][static_cast<std::size_t>(a.field)];
        }
        q.right = a.right;
        q.seconds = a.tenths / 10.0;
        r.questions.append(q);
        r.right += a.right ? 1 : 0;
    }
    r.wrong = test.count - r.right;
    if (test.ending == journal::Ending::Grade) {
        r.grade = gradeFor(r.right);
    }
    return r;
}

bool writeFile(const std::string &path, const QByteArray &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

// ---------------------------------------------------------------------------
// The roster

bool writeRoster(const std::string &path, const Faculty &f)
{
    QByteArray csv = "Группа;ФИО\r\n";
    for (std::size_t g = 0; g < f.groups.size(); ++g) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < f.students.size(); ++i) {
            if (f.students[i].group == static_cast<int>(g) && i % 97 != 96) {
                members.push_back(i);
            }
        }
        std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            const Student &x = f.students[a];
            const Student &y = f.students[b];
            return std::tie(x.surname, x.name, x.patronymic)
                < std::tie(y.surname, y.name, y.patronymic);
        });
        for (const std::size_t i : members) {
            const Student &s = f.students[i];
            csv += (f.groups[g].name + u';' + s.surname + u' ' + s.name + u' ' + s.patronymic)
                       .toUtf8()
                + "\r\n";
        }
    }
    return writeFile(path, csv);
}

// ---------------------------------------------------------------------------
// Arguments

constexpr const char *Usage = "usage: journal-generate FOLDER --records N [--seed S] "
                              "[--swap-key WORK.Q] [--from YYYY-MM-DD] [--roster FILE]";

[[noreturn]] void badArguments(const QString &why)
{
    std::fprintf(stderr, "journal-generate: %s\n%s\n", why.toLocal8Bit().constData(), Usage);
    std::exit(2);
}

struct Options
{
    std::string folder;
    int records = 0;
    std::uint64_t seed = 1;
    SwapKey swap;
    QDate from {2026, 9, 1};
    std::string roster;
};

Options parse(int argc, char *argv[])
{
    Options o;
    bool haveRecords = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool option = arg.startsWith(QStringLiteral("--"));
        if (option && i + 1 >= argc) {
            badArguments(arg + QStringLiteral(" needs a value"));
        }
        const QString value = option ? QString::fromLocal8Bit(argv[++i]) : QString();
        bool ok = false;
        if (arg == QStringLiteral("--records")) {
            const qlonglong n = value.toLongLong(&ok);
            if (!ok || n < 1 || n > 1'000'000) {
                badArguments(QStringLiteral("--records takes a number from 1 to 1000000"));
            }
            o.records = static_cast<int>(n);
            haveRecords = true;
        } else if (arg == QStringLiteral("--seed")) {
            o.seed = value.toULongLong(&ok);
            if (!ok) {
                badArguments(QStringLiteral("--seed takes a whole number"));
            }
        } else if (arg == QStringLiteral("--swap-key")) {
            const QStringList parts = value.split(u'.');
            bool okNumber = false;
            const int work = parts.size() == 2 ? parts[0].toInt(&ok) : 0;
            const int number = parts.size() == 2 ? parts[1].toInt(&okNumber) : 0;
            const bank::LabBlock *block = ok ? bank::findLabBlock(work) : nullptr;
            if (!block || !okNumber || number < 1 || number > block->questionCount()) {
                badArguments(QStringLiteral("--swap-key takes a question of the bank, as 9.3"));
            }
            o.swap.number = number;
            o.swap.work
                = static_cast<int>(std::find(bank::LabBlocks.begin(), bank::LabBlocks.end(), block)
                                   - bank::LabBlocks.begin());
        } else if (arg == QStringLiteral("--roster")) {
            o.roster = value.toStdString();
        } else if (arg == QStringLiteral("--from")) {
            o.from = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!o.from.isValid()) {
                badArguments(QStringLiteral("--from takes a day, as 2026-09-01"));
            }
        } else if (option || !o.folder.empty()) {
            badArguments(QStringLiteral("unknown argument ") + arg);
        } else {
            o.folder = argv[i];
        }
    }
    if (o.folder.empty() || !haveRecords) {
        badArguments(o.folder.empty() ? QStringLiteral("no folder")
                                      : QStringLiteral("no --records"));
    }
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parse(argc, argv);
    const auto began = std::chrono::steady_clock::now();

    const int studentCount = std::max(30, options.records / 35);
    // Rarely a year falls short of N records: then more works per course.
    std::vector<Test> tests;
    Faculty faculty;
    for (int tries = 0;; ++tries) {
        Random random(options.seed);
        const std::vector<std::vector<Item>> items = makeItems(options.swap, random);
        faculty = makeFaculty(studentCount, static_cast<int>(options.records * (1 + 0.05 * tries)),
                              random);
        tests = Year(faculty, items, options.from, options.swap, random).run();
        if (static_cast<qsizetype>(tests.size()) >= options.records) {
            break;
        }
        if (tries == 10) {
            std::fprintf(stderr, "journal-generate: a year gives only %zu records\n", tests.size());
            return 1;
        }
    }
    // The journal as it stands after its N-th test.
    std::vector<std::size_t> order(tests.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return std::tie(tests[x].endMs, x) < std::tie(tests[y].endMs, y);
    });
    order.resize(static_cast<std::size_t>(options.records));

    std::error_code error;
    std::filesystem::create_directories(options.folder, error);
    if (!std::filesystem::is_directory(options.folder)) {
        std::fprintf(stderr, "journal-generate: cannot make %s: %s\n", options.folder.c_str(),
                     error.message().c_str());
        return 1;
    }

    const Texts texts = bankTexts();
    std::atomic<std::size_t> next {0};
    std::atomic<bool> failed {false};
    const auto writer = [&] {
        const QTimeZone zone(UtcOffset);
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= order.size() || failed) {
                return;
            }
            const journal::Record r
                = toRecord(tests[order[i]], faculty, texts, zone, recordId(options.seed, i));
            const std::string path = options.folder + '/' + journal::fileName(r).toStdString();
            if (!writeFile(path, journal::toJson(r))) {
                std::fprintf(stderr, "journal-generate: cannot write %s: %s\n", path.c_str(),
                             std::strerror(errno));
                failed = true;
            }
        }
    };
    const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back(writer);
    }
    for (std::thread &t : threads) {
        t.join();
    }
    if (failed) {
        return 1;
    }

    if (!options.roster.empty() && !writeRoster(options.roster, faculty)) {
        std::fprintf(stderr, "journal-generate: cannot write %s: %s\n", options.roster.c_str(),
                     std::strerror(errno));
        return 1;
    }

    std::vector<bool> seenStudent(faculty.students.size(), false);
    std::vector<bool> seenGroup(faculty.groups.size(), false);
    for (const std::size_t i : order) {
        seenStudent[tests[i].student] = true;
        seenGroup[faculty.students[tests[i].student].group] = true;
    }
    const QTimeZone zone(UtcOffset);
    const auto day = [&](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("yyyy-MM-dd"));
    };
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("records %d, students %td, groups %td, %s to %s, %.1f s\n", options.records,
                std::count(seenStudent.begin(), seenStudent.end(), true),
                std::count(seenGroup.begin(), seenGroup.end(), true),
                qPrintable(day(tests[order.front()].startMs)),
                qPrintable(day(tests[order.back()].endMs)), seconds);
    return 0;
}
