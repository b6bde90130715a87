// The question bank: loading a block into the test window, the rows that
// shape behaviour, the relations between blocks, and the review export.
#include "support.h"

#include "bank/bank.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

using bank::toQString;

class TestBank : public QObject
{
    Q_OBJECT

private:
    static const bank::BankQuestion &question(int lab, int number)
    {
        return bank::findLabBlock(lab)->questions[static_cast<std::size_t>(number - 1)];
    }
    static QString text(int lab, int number) { return toQString(question(lab, number).text); }
    static QString field(int lab, int number, int f)
    {
        return toQString(question(lab, number).answers.field[static_cast<std::size_t>(f)]);
    }

private slots:
    void initTestCase() { support::createWindows(); }

    void loadSetsTitleCountAndSlots_data()
    {
        QTest::addColumn<int>("lab");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("work 1: the bank's own spelling")
            << 1 << 12 << QStringLiteral("Исследование электробезопастности... ЛР N01");
        QTest::newRow("work 9")
            << 9 << 6
            << QStringLiteral("Определение концентрации пыли в воздухе рабочей зоны. ЛР N09");
        QTest::newRow("work 18, the largest")
            << 18 << 22
            << QStringLiteral("Определение метеорологических параметров атмосферы. ЛР N18");
        QTest::newRow("work 30") << 30 << 9
                                 << QStringLiteral("Определение шума транспортного потока. ЛР N30");
    }

    void loadSetsTitleCountAndSlots()
    {
        QFETCH(int, lab);
        QFETCH(int, count);
        QFETCH(QString, title);
        Form3->LoadLabBlock(lab);
        QCOMPARE(QuestionCount, count);
        QCOMPARE(Form3->Label1->caption(), title);
        for (int i = 1; i <= count; ++i) {
            QCOMPARE(Questions[i].text, text(lab, i));
            for (int f = 0; f < 4; ++f) {
                QCOMPARE(Answers[i].field[f], field(lab, i, f));
            }
            QCOMPARE(Answers[i].field[4], QStringLiteral(" "));
        }
    }

    void smallerBlockLeavesHigherSlots()
    {
        Form3->LoadLabBlock(18);
        Form3->LoadLabBlock(23);
        QCOMPARE(QuestionCount, 6);
        QCOMPARE(Questions[6].text, text(23, 6));
        for (int i = 7; i <= 22; ++i) {
            QCOMPARE(Questions[i].text, text(18, i));
            QCOMPARE(Answers[i].field[0], field(18, i, 0));
        }
    }

    void unknownNumberChangesNothing_data()
    {
        QTest::addColumn<int>("lab");
        for (int lab : {0, 3, 5, 6, 8, 13, 14, 24, 29, 31, -1}) {
            QTest::addRow("%d", lab) << lab;
        }
    }

    void unknownNumberChangesNothing()
    {
        QFETCH(int, lab);
        Form3->LoadLabBlock(16);
        const auto questions = Questions;
        const auto answers = Answers;
        const QString title = Form3->Label1->caption();
        Form3->LoadLabBlock(lab);
        QCOMPARE(QuestionCount, 11);
        QCOMPARE(Form3->Label1->caption(), title);
        for (int i = 1; i <= BankSlots; ++i) {
            QCOMPARE(Questions[i].text, questions[i].text);
            QCOMPARE(Answers[i].field, answers[i].field);
        }
    }

    void lookupIsByEqualityOnly()
    {
        for (int lab = -5; lab <= 40; ++lab) {
            const bool known = std::find(bank::LabNumbers.begin(), bank::LabNumbers.end(), lab)
                != bank::LabNumbers.end();
            const bank::LabBlock *block = bank::findLabBlock(lab);
            QCOMPARE(block != nullptr, known);
            if (block) {
                QCOMPARE(block->labNumber, lab);
            }
        }
    }

    void quotedRows_data()
    {
        QTest::addColumn<int>("lab");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("fields"); // an empty entry: not quoted
        QTest::newRow("work 1, question 1")
            << 1 << 1 << QStringLiteral("Какую нейтраль называют изолированной?")
            << QStringList {
                   QStringLiteral("не заземленную, или заземленную через большое сопротивление"),
                   QStringLiteral("соединенную с заземляющим устройством"),
                   QStringLiteral("не заземленную, или заземленную через малое сопротивление"),
                   QStringLiteral("общую точку соединения фазного и нулевого проводов")};
        const QString classes
            = u"H"_qs + QStringLiteral("а какие классы подразделяются вредные вещества?");
        const QString classesRight
            = QStringLiteral("чрезвычайно опасные, высокоопасные, умеренно опасные, малоопасные");
        QTest::newRow("work 9, slot 2, Latin H")
            << 9 << 2 << classes << QStringList {classesRight, {}, {}, {}};
        QTest::newRow("work 9, slot 6, Latin H")
            << 9 << 6 << classes << QStringList {classesRight, {}, {}, {}};
        const QString same = QStringLiteral(
            "мощность лампы, напряжение ее питания, наименьший размер объекта различения");
        QTest::newRow("work 16, question 10")
            << 16 << 10
            << QStringLiteral("Какая совокупность параметров зрительной работы используется при "
                              "нормировании освещенности на рабочем месте?")
            << QStringList {QStringLiteral("наименьший размер объекта различения, характеристика "
                                           "фона и контраст объекта различения с фоном"),
                            {},
                            same,
                            same};
        const QStringList units {QStringLiteral("дБА"), QStringLiteral("дБ"), QStringLiteral("Па"),
                                 QStringLiteral("%")};
        QTest::newRow("work 30, question 1")
            << 30 << 1 << QStringLiteral("В каких единицах измеряется уровень звука (УЗ)?")
            << units;
        QTest::newRow("work 30, question 2")
            << 30 << 2 << QStringLiteral("В каких единицах измеряется эквивалентный уровень звука?")
            << units;
    }

    void quotedRows()
    {
        QFETCH(int, lab);
        QFETCH(int, number);
        QFETCH(QString, question);
        QFETCH(QStringList, fields);
        QCOMPARE(text(lab, number), question);
        for (int f = 0; f < 4; ++f) {
            if (!fields[f].isEmpty()) {
                QCOMPARE(field(lab, number, f), fields[f]);
            }
        }
    }

    void latinLetterIsLatin()
    {
        QCOMPARE(text(9, 2).at(0).unicode(), char16_t(0x48));
        QCOMPARE(text(9, 2).at(1).unicode(), char16_t(0x430));
    }

    void work22IsWork7LessOneLetter()
    {
        const bank::LabBlock *seven = bank::findLabBlock(7);
        const bank::LabBlock *twentyTwo = bank::findLabBlock(22);
        QCOMPARE(twentyTwo->questionCount(), seven->questionCount());
        int differences = 0;
        for (int i = 1; i <= seven->questionCount(); ++i) {
            QCOMPARE(text(22, i), text(7, i));
            for (int f = 0; f < 4; ++f) {
                const QString original = field(7, i, f);
                const QString copy = field(22, i, f);
                if (copy != original) {
                    ++differences;
                    QCOMPARE(i, 3);
                    QVERIFY2(f > 0, "only a wrong answer may differ");
                    QCOMPARE(copy, original.chopped(1));
                    QVERIFY(original.back().isLetter());
                }
            }
        }
        QCOMPARE(differences, 1);
    }

    void work23SharesWork9FirstFive()
    {
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(text(23, i), text(9, i));
            for (int f = 0; f < 4; ++f) {
                QCOMPARE(field(23, i, f), field(9, i, f));
            }
        }
        for (int i = 1; i <= 6; ++i) {
            QVERIFY(text(23, 6) != text(9, i));
        }
        for (int f = 0; f < 4; ++f) {
            QCOMPARE(field(9, 6, f), field(9, 2, f));
        }
        QCOMPARE(text(9, 6), text(9, 2));
    }

    void work2Question5IsWork21Question3Reordered()
    {
        QCOMPARE(text(21, 3), text(2, 5));
        QCOMPARE(field(21, 3, 0), field(2, 5, 0));
        QStringList wrong2 {field(2, 5, 1), field(2, 5, 2), field(2, 5, 3)};
        QStringList wrong21 {field(21, 3, 1), field(21, 3, 2), field(21, 3, 3)};
        QVERIFY(wrong2 != wrong21);
        wrong2.sort();
        wrong21.sort();
        QCOMPARE(wrong21, wrong2);
    }

    void work16Question11IsWork7Question11LowerCase()
    {
        QCOMPARE(text(16, 11), text(7, 11));
        bool anyCapital = false;
        for (int f = 0; f < 4; ++f) {
            QCOMPARE(field(16, 11, f), field(7, 11, f).toLower());
            anyCapital = anyCapital || field(7, 11, f) != field(7, 11, f).toLower();
        }
        QVERIFY(anyCapital);
    }

    void works19And20ShareTwoTexts()
    {
        QCOMPARE(text(20, 11), text(19, 5));
        QCOMPARE(text(20, 5), text(19, 11));
    }

    void work30QuestionsShareOneRecord()
    {
        QVERIFY(text(30, 1) != text(30, 2));
        QCOMPARE(question(30, 1).answers.field, question(30, 2).answers.field);
    }

    // Apart from the repeats above, no question text stands twice.
    void noOtherRepeatedText()
    {
        QSet<QString> allowed {u"7/11 16/11"_qs, u"9/2 9/6"_qs,    u"2/5 21/3"_qs,
                               u"19/5 20/11"_qs, u"19/11 20/5"_qs, u"16/11 22/11"_qs};
        for (int i = 1; i <= 11; ++i) {
            allowed.insert(QStringLiteral("7/%1 22/%1").arg(i));
        }
        for (int i = 1; i <= 5; ++i) {
            allowed.insert(QStringLiteral("9/%1 23/%1").arg(i));
        }
        allowed.insert(u"9/2 23/2"_qs);
        QHash<QString, QString> firstSeen;
        for (const bank::LabBlock *block : bank::LabBlocks) {
            for (int i = 1; i <= block->questionCount(); ++i) {
                const QString where = QStringLiteral("%1/%2").arg(block->labNumber).arg(i);
                const QString t = text(block->labNumber, i);
                if (firstSeen.contains(t)) {
                    const QString pair = firstSeen.value(t) + u' ' + where;
                    QVERIFY2(allowed.contains(pair), qPrintable(pair + u": "_qs + t));
                } else {
                    firstSeen.insert(t, where);
                }
            }
        }
    }

    // The bank's titles are the button titles with one blank before the tag;
    // work 1 alone is spelt differently.
    void titlesAgreeWithButtons()
    {
        for (const TForm2::LabButton &row : TForm2::LabButtons) {
            QString caption = TForm2::labCaption(row);
            caption.replace(QRegularExpression(u" {2,}ЛР"_qs), u" ЛР"_qs);
            const QString title = toQString(bank::findLabBlock(row.labNumber)->title);
            if (row.labNumber == 1) {
                QCOMPARE(title,
                         caption.replace(u"электробезопасности"_qs, u"электробезопастности"_qs));
            } else {
                QCOMPARE(title, caption);
            }
        }
    }

    // The rules the compiler applies to every work, shown on a small work
    // whose third question breaks one of them.
    void bankRulesFindTheFault_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("rule");
        const QString question = u"Какую нейтраль называют изолированной?"_qs;
        const QStringList answers {u"не заземленную"_qs, u"заземленную"_qs, u"общую точку"_qs,
                                   u"нулевой провод"_qs};
        const QString source = u"ПУЭ 7-е изд., п. 1.1.13"_qs;
        QTest::newRow("none broken") << question << answers << source << int(bank::Rule::none);
        QTest::newRow("two documents, a semicolon inside brackets")
            << question << answers << u"ГОСТ 12.1.002-84 (п. 1.4; табл. 1); ПУЭ 7-е изд."_qs
            << int(bank::Rule::none);
        QTest::newRow("a law with its title in quotes holding a semicolon")
            << question << answers
            << u"Федеральный закон от 19.07.1997 № 109-ФЗ «О пестицидах; агрохимикатах», ст. 1"_qs
            << int(bank::Rule::none);
        QTest::newRow("a book by the title the register gives it")
            << question << answers
            << u"Иванов Н. И. Инженерная акустика. Теория и практика борьбы с шумом, 2008 (экраны)"_qs
            << int(bank::Rule::none);
        QTest::newRow("a document not in the register")
            << question << answers << u"ГОСТ 12.1.003-83, п. 2"_qs
            << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("a registered document, then one that is not")
            << question << answers << u"ПУЭ 7-е изд., п. 1.1.13; ГОСТ 12.1.003-83"_qs
            << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("a number with a digit more than a registered one")
            << question << answers << u"СанПиН 1.2.3685-211"_qs
            << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("a registered number cut short")
            << question << answers << u"СанПиН 1.2.3685-2, разд. V"_qs
            << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("a book by a shorter title than the register's")
            << question << answers << u"Иванов Н. И. Инженерная акустика, 2008"_qs
            << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("a source ending in a separator")
            << question << answers << u"ПУЭ 7-е изд.; "_qs << int(bank::Rule::sourceNotInRegister);
        QTest::newRow("no source")
            << question << answers << QString() << int(bank::Rule::sourceMissing);
        QTest::newRow("a source with a character outside Windows-1251")
            << question << answers << u"ПУЭ ✓"_qs << int(bank::Rule::notInWindows1251);
        QTest::newRow("a source with a line break")
            << question << answers << u"ПУЭ,\nп. 1.1.13"_qs << int(bank::Rule::controlCharacter);
        QTest::newRow("a question too short")
            << u"Что такое ток?"_qs << answers << source << int(bank::Rule::questionTooShort);
        QTest::newRow("a wrong answer equal to the right one")
            << question << QStringList {answers[0], answers[1], answers[0], answers[3]} << source
            << int(bank::Rule::wrongAnswerEqualsRight);
        QTest::newRow("an answer ending in a blank")
            << question << QStringList {answers[0], answers[1], u"общую точку "_qs, answers[3]}
            << source << int(bank::Rule::answerStartsOrEndsWithBlank);
        QTest::newRow("an empty answer")
            << question << QStringList {answers[0], answers[1], QString(), answers[3]} << source
            << int(bank::Rule::answerEmpty);
    }

    void bankRulesFindTheFault()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, answers);
        QFETCH(QString, source);
        QFETCH(int, rule);
        // The texts must outlive the block that views them.
        const QByteArray text = question.toUtf8();
        QList<QByteArray> fields;
        for (const QString &answer : answers) {
            fields.append(answer.toUtf8());
        }
        const QByteArray sourceText = source.toUtf8();
        const auto view = [](const QByteArray &bytes) {
            return bank::Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        };
        std::array<bank::BankQuestion, 6> questions;
        questions.fill(bank::lab01Questions[0]);
        questions[2] = {view(text),
                        {{view(fields[0]), view(fields[1]), view(fields[2]), view(fields[3])}},
                        view(sourceText)};
        const bank::LabBlock block {5, "Проверка правил ЛР N05", questions};
        const bank::Finding finding = bank::firstFault(block);
        QCOMPARE(int(finding.rule), rule);
        if (rule != int(bank::Rule::none)) {
            QCOMPARE(finding.work, 5);
            QCOMPARE(finding.question, 3);
        }
    }

    // The rules of the register, shown on a small register whose second
    // document breaks one of them.
    void registerRulesFindTheFault_data()
    {
        constexpr auto law = bank::DocumentKind::law;
        constexpr auto norm = bank::DocumentKind::norm;
        constexpr auto book = bank::DocumentKind::book;
        constexpr auto none = bank::DocumentStatus::none;
        constexpr auto inForce = bank::DocumentStatus::inForce;
        constexpr auto withdrawn = bank::DocumentStatus::withdrawn;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::addColumn<QDate>("validUntil");
        QTest::addColumn<int>("rule");
        const auto row = [](const char *name, bank::DocumentKind kind, const QString &number,
                            bank::DocumentStatus status, QDate until, bank::RegisterRule rule) {
            QTest::newRow(name) << int(kind) << number << int(status) << until << int(rule);
        };
        const QString number = u"ГОСТ 12.1.003-2014"_qs;
        row("a norm in force", norm, number, inForce, {}, bank::RegisterRule::none);
        row("a norm in force for a while", norm, number, inForce, {2028, 2, 29},
            bank::RegisterRule::none);
        row("a book", book, {}, none, {}, bank::RegisterRule::none);
        row("a norm without a number", norm, {}, inForce, {},
            bank::RegisterRule::lawOrNormWithoutNumberOrStatus);
        row("a norm without a status", norm, number, none, {},
            bank::RegisterRule::lawOrNormWithoutNumberOrStatus);
        row("a book with a status", book, {}, inForce, {},
            bank::RegisterRule::bookWithNumberOrStatus);
        row("a book with a date", book, {}, none, {2027, 3, 1},
            bank::RegisterRule::bookWithNumberOrStatus);
        row("a withdrawn norm with a date", norm, number, withdrawn, {2027, 3, 1},
            bank::RegisterRule::dateOnDocumentNotInForce);
        row("the number of the first document again", norm, u"ГОСТ 12.1.005-88"_qs, inForce, {},
            bank::RegisterRule::listedTwice);
        row("a number outside Windows-1251", norm, u"ГОСТ 12.1.003‐2014"_qs, inForce, {},
            bank::RegisterRule::notWindows1251Text);
        // Federal laws' numbers start again every year: the day tells them apart.
        row("a federal law by its day and number", law,
            u"Федеральный закон от 27.12.2002 № 184-ФЗ"_qs, inForce, {}, bank::RegisterRule::none);
        row("a federal law by its number alone", law, u"Федеральный закон № 184-ФЗ"_qs, inForce, {},
            bank::RegisterRule::federalLawWithoutDate);
        row("a federal law's day after its number", law,
            u"Федеральный закон № 184-ФЗ от 27.12.2002"_qs, inForce, {},
            bank::RegisterRule::federalLawWithoutDate);
        row("a federal law on a day the calendar lacks", law,
            u"Федеральный закон от 31.04.2002 № 184-ФЗ"_qs, inForce, {},
            bank::RegisterRule::federalLawWithoutDate);
        row("a federal law's day without its number", law, u"Федеральный закон от 27.12.2002"_qs,
            inForce, {}, bank::RegisterRule::federalLawWithoutDate);
        row("a Customs Union regulation, its year in its number", law, u"ТР ТС 021/2011"_qs,
            inForce, {}, bank::RegisterRule::none);
    }

    void registerRulesFindTheFault()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QDate, validUntil);
        QFETCH(int, rule);
        const QByteArray numberText = number.toUtf8();
        const QByteArray title = kind == int(bank::DocumentKind::book)
            ? QByteArrayLiteral("Инженерная акустика, 2008")
            : QByteArrayLiteral("Шум. Общие требования безопасности");
        const bank::Date until = validUntil.isValid()
            ? bank::Date {validUntil.year(), validUntil.month(), validUntil.day()}
            : bank::Date {};
        const bank::CitedDocument documents[] = {
            {"ГОСТ 12.1.005-88", "Общие санитарно-гигиенические требования к воздуху рабочей зоны",
             bank::DocumentKind::norm, bank::DocumentStatus::inForce},
            {bank::Text(numberText.constData(), static_cast<std::size_t>(numberText.size())),
             bank::Text(title.constData(), static_cast<std::size_t>(title.size())),
             bank::DocumentKind(kind), bank::DocumentStatus(status), until},
        };
        const bank::RegisterFinding finding = bank::firstRegisterFault(documents);
        QCOMPARE(int(finding.rule), rule);
        QCOMPARE(finding.document, rule == int(bank::RegisterRule::none) ? 0 : 2);
    }

    // A date the calendar lacks is not a date a norm can lapse on.
    void registerRejectsDaysTheCalendarLacks_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("valid");
        QTest::newRow("29 February of a leap year") << 2028 << 2 << 29 << true;
        QTest::newRow("29 February of another year") << 2027 << 2 << 29 << false;
        QTest::newRow("29 February of 2100") << 2100 << 2 << 29 << false;
        QTest::newRow("31 April") << 2027 << 4 << 31 << false;
        QTest::newRow("month 13") << 2027 << 13 << 1 << false;
        QTest::newRow("day 0") << 2027 << 3 << 0 << false;
    }

    void registerRejectsDaysTheCalendarLacks()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, valid);
        const bank::CitedDocument documents[] = {
            {"ГОСТ 12.1.003-2014",
             "Шум. Общие требования безопасности",
             bank::DocumentKind::norm,
             bank::DocumentStatus::inForce,
             {year, month, day}},
        };
        QCOMPARE(bank::firstRegisterFault(documents).rule == bank::RegisterRule::none, valid);
    }

    // СанПиН 1.2.3685-21 is in force only until 1 March 2027: valid on the
    // day before, no longer on the day after; flagged from six months before.
    void sanPinValidity_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("expiresWithinSixMonths");
        QTest::newRow("nine months before") << QDate(2026, 6, 1) << true << false;
        QTest::newRow("six months and a day before") << QDate(2026, 8, 31) << true << false;
        QTest::newRow("six months before") << QDate(2026, 9, 1) << true << true;
        QTest::newRow("the day before") << QDate(2027, 2, 28) << true << true;
        QTest::newRow("the day after") << QDate(2027, 3, 2) << false << false;
    }

    void sanPinValidity()
    {
        QFETCH(QDate, day);
        QFETCH(bool, valid);
        QFETCH(bool, expiresWithinSixMonths);
        const bank::CitedDocument *sanPin = nullptr;
        for (const bank::CitedDocument &document : bank::CitedDocuments) {
            if (document.number == "СанПиН 1.2.3685-21") {
                sanPin = &document;
            }
        }
        QVERIFY(sanPin);
        QCOMPARE(sanPin->kind, bank::DocumentKind::norm);
        const bank::Date date {day.year(), day.month(), day.day()};
        QCOMPARE(bank::validOn(*sanPin, date), valid);
        QCOMPARE(bank::expiresWithin(*sanPin, date, 6), expiresWithinSixMonths);
    }

    // A question rests on every document its source names, and only on those.
    void questionsRestOnTheDocumentsTheyCite()
    {
        int citations = 0;
        for (const bank::LabBlock *block : bank::LabBlocks) {
            for (const bank::BankQuestion &question : block->questions) {
                const QString source = toQString(question.source);
                for (const bank::CitedDocument &document : bank::CitedDocuments) {
                    const bool named = source.contains(toQString(document.citedAs()));
                    QCOMPARE(bank::restsOn(question, document), named);
                    citations += named;
                }
            }
        }
        QVERIFY(citations > 194);
    }

    void exportParsesBackToTheBank()
    {
        QProcess exporter;
        exporter.start(QStringLiteral(BANK_EXPORT_PATH), QStringList());
        QVERIFY(exporter.waitForFinished(30000));
        QCOMPARE(exporter.exitCode(), 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(exporter.readAllStandardOutput(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().keys(), QStringList {u"blocks"_qs});
        const QJsonArray blocks = doc.object().value(u"blocks").toArray();
        QCOMPARE(blocks.size(), 18);
        int total = 0;
        for (int b = 0; b < blocks.size(); ++b) {
            const QJsonObject block = blocks[b].toObject();
            const bank::LabBlock *source = bank::LabBlocks[static_cast<std::size_t>(b)];
            QCOMPARE(block.keys(), (QStringList {u"lab"_qs, u"questions"_qs, u"title"_qs}));
            QCOMPARE(block.value(u"lab").toInt(), source->labNumber);
            QCOMPARE(block.value(u"title").toString(), toQString(source->title));
            const QJsonArray questions = block.value(u"questions").toArray();
            QCOMPARE(questions.size(), source->questionCount());
            for (int q = 0; q < questions.size(); ++q) {
                const QJsonObject item = questions[q].toObject();
                QCOMPARE(item.keys(), (QStringList {u"answers"_qs, u"source"_qs, u"text"_qs}));
                QCOMPARE(item.value(u"text").toString(), text(source->labNumber, q + 1));
                const QJsonArray answers = item.value(u"answers").toArray();
                QCOMPARE(answers.size(), 4);
                for (int f = 0; f < 4; ++f) {
                    QCOMPARE(answers[f].toString(), field(source->labNumber, q + 1, f));
                }
                QCOMPARE(item.value(u"source").toString(),
                         toQString(question(source->labNumber, q + 1).source));
                ++total;
            }
        }
        QCOMPARE(total, 194);
    }

    void exportKeepsKeyOrder()
    {
        QProcess exporter;
        exporter.start(QStringLiteral(BANK_EXPORT_PATH), QStringList());
        QVERIFY(exporter.waitForFinished(30000));
        const QByteArray out = exporter.readAllStandardOutput();
        QVERIFY(out.startsWith("{\"blocks\":[{\"lab\":1,\"title\":\"Исследование "
                               "электробезопастности... ЛР N01\",\"questions\":[{\"text\":\"Какую "
                               "нейтраль называют изолированной?\",\"answers\":[\"не заземленную"));
    }
};

QTEST_MAIN(TestBank)
#include "tst_bank.moc"
