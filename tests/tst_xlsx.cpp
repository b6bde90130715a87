// The XLSX roster reader: workbooks as libxlsxwriter and LibreOffice Calc
// write them read back cell for cell; parts put together by hand for what
// other writers do (references left out, prefixes, ZIP64, rich text); and
// hostile files (cut, flipped, bombs, false sizes, deep or entity-laden
// XML, references to nothing), each of which must end in rows or an error.
#include "journal/xlsxread.h"

#include "spreadsheet.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef TAMVIRON_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

using spreadsheet::Member;
using Members = std::vector<Member>;
using Rows = QList<QStringList>;
// Lets a Members value travel in a QVariant from addColumn and newRow to QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace,
// and before the first use of the type in a data table.
Q_DECLARE_METATYPE(Members)

namespace {

const char MainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char RelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// A sheet's relationship type is what tells a worksheet from a chart sheet in these archives;
// Sheet takes this one unless told otherwise.
const char WorksheetType[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

QByteArray xmlHead()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

// The content goes in as it is, neither escaped nor checked. The refusal cases depend on that to
// pass markup that is nested absurdly deep, while ordinary callers must hand over well-formed
// rows.
QByteArray sheetXml(const QByteArray &sheetData)
{
    return xmlHead() + "<worksheet xmlns=\"" + MainNs + "\"><sheetData>" + sheetData
        + "</sheetData></worksheet>";
}

QByteArray sstXml(const QByteArray &items)
{
    return xmlHead() + "<sst xmlns=\"" + MainNs + "\">" + items + "</sst>";
}

// One sheet as workbookParts describes it. Name and state end up in xl/workbook.xml, target and
// type in the relationships part, and the two halves are joined only by the rId made there. The
// sheet's own XML is not included: the caller adds it under a path that agrees with target.
struct Sheet
{
    Sheet(const char *name_, const char *target_, const char *type_ = WorksheetType,
          const char *state_ = "")
        : name(name_), target(target_), type(type_), state(state_)
    {
    }
    QByteArray name;
    QByteArray target; // relative to xl/
    QByteArray type;
    // When empty, the attribute is left out altogether, not written as an empty value.
    QByteArray state;
};

// xl/workbook.xml and its relationships naming the sheets in this order.
Members workbookParts(const std::vector<Sheet> &sheets)
{
    QByteArray list;
    QByteArray rels;
    // rId1 is taken by the shared strings below, so sheets are numbered from rId3. As id is raised
    // before sheetId is written, the first sheet gets rId3 with sheetId 4: neither number gives
    // the sheet's position or file name, and only the relationship leads to it.
    int id = 3;
    for (const Sheet &s : sheets) {
        const QByteArray rId = "rId" + QByteArray::number(id++);
        list += "<sheet name=\"" + s.name + "\" sheetId=\"" + QByteArray::number(id) + "\""
            + (s.state.isEmpty() ? QByteArray() : " state=\"" + s.state + "\"") + " r:id=\"" + rId
            + "\"/>";
        rels += "<Relationship Id=\"" + rId + "\" Type=\"" + s.type + "\" Target=\"" + s.target
            + "\"/>";
    }
    // Written whether or not the caller adds a shared strings part. A workbook without shared
    // items therefore has a relationship that leads nowhere, which must do no harm until a cell
    // asks for a shared string.
    rels += "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    return {
        {QStringLiteral("xl/workbook.xml"),
         xmlHead() + "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheets>" + list
             + "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         xmlHead()
             + "<Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             + rels + "</Relationships>"},
    };
}

// A workbook of one sheet with these rows and shared strings.
Members workbook(const QByteArray &sheetData, const QByteArray &sharedItems = {})
{
    // The order of the parts matters to callers: workbook, relationships, sheet, then shared
    // strings if there are any. Tests that tamper with parts.back() reach the sheet only because
    // they pass no shared items; with items given, the last part would be the shared strings.
    Members parts = workbookParts({{"Лист1", "worksheets/sheet1.xml"}});
    parts.push_back({QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(sheetData)});
    if (!sharedItems.isEmpty()) {
        parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sstXml(sharedItems)});
    }
    return parts;
}

// Takes the parts by value and returns the longer list, so the result must be assigned back; the
// caller's own list is not changed.
Members withSheet(Members parts, const QString &name, const QByteArray &sheetData)
{
    parts.push_back({name, sheetXml(sheetData)});
    return parts;
}

QByteArray cell(const char *reference, const QByteArray &value)
{
    // The first literal is wrapped in a QByteArray because two plain char pointers cannot be
    // added. With no t attribute the cell holds a number, and the reference is written unchecked,
    // so that A0 or XFE1 can be tried.
    return QByteArray("<c r=\"") + reference + "\"><v>" + value + "</v></c>";
}

QByteArray inlineCell(const char *reference, const QByteArray &text)
{
    return QByteArray("<c r=\"") + reference + "\" t=\"inlineStr\"><is><t>" + text
        + "</t></is></c>";
}

QByteArray row(int number, const QByteArray &cells)
{
    return "<row r=\"" + QByteArray::number(number) + "\">" + cells + "</row>";
}

// Null strings serve as blanks, since QString() compares equal to the "" that the expected rows
// are written with.
QStringList blanks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << QString();
    }
    return list;
}

// The data tables carry Rows, a QList, while the reader gives a std::vector; QCOMPARE needs both
// sides to be of one type.
Rows rowsOf(const std::vector<QStringList> &rows)
{
    return Rows(rows.begin(), rows.end());
}

// Every entry of the central directory and the local headers saying a
// member is larger than it is.
QByteArray claimingSize(const QByteArray &sheetData, qint64 claim)
{
    Members parts = workbook(sheetData);
    parts.back().claimedSize = claim;
    return spreadsheet::zipOf(parts);
}

// A member that inflates to size bytes of '<' from a small deflate stream,
// made in pieces so that the test holds only the compressed bytes.
Member bomb(const QString &name, qint64 size)
{
    // The same mebibyte is fed in every round, so 200 MB of input takes 200 rounds and one buffer.
    // The size asked for should be a multiple of 1 << 20: the loop feeds whole pieces, while the
    // member is labelled with size exactly.
    const QByteArray piece(1 << 20, 'x');
    z_stream s;
    std::memset(&s, 0, sizeof s);
    // Negative window bits give a raw deflate stream with no zlib header or trailer, which is the
    // form a ZIP member holds.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray packed;
    QByteArray buffer(1 << 16, '\0');
    for (qint64 done = 0; done < size; done += piece.size()) {
        // zlib declares next_in without const by default, though deflate only reads from it, so
        // the cast does not put the constant piece at risk.
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        s.avail_in = static_cast<uInt>(piece.size());
        const bool last = done + piece.size() >= size;
        int status = Z_OK;
        // A full output buffer means that deflate may have more to give, so it is called again
        // with the same input. After the last piece the loop also waits for Z_STREAM_END; stopping
        // earlier would leave the stream without its end.
        do {
            s.next_out = reinterpret_cast<Bytef *>(buffer.data());
            s.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            // avail_out is what deflate left unused, so the difference is the number of bytes it
            // wrote in this call.
            packed.append(buffer.constData(), buffer.size() - static_cast<int>(s.avail_out));
        } while (s.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&s);
    // Stored as packed, with the headers saying deflated: zipOf writes the
    // bytes as they are when not asked to deflate.
    return {name, packed, false, size, 0, 8};
}

} // namespace

// Each test builds or obtains the bytes of an archive, gives them to journal::xlsxRows and expects
// either exact rows or an error text. Tables in the _data slots feed the slot of the same name,
// with handmade and refused holding most of the accepted and rejected forms. Further tests go
// through real writers, and the last ones damage a good workbook by cutting it, flipping bytes or
// spoiling its XML before zipping.
class TestXlsx : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that need real files: workbooks, the CSV and the office profile. The
    // directory goes with its contents when the test object is destroyed, so files of different
    // tests need different names.
    QTemporaryDir m_dir;

    // A refusal comes back as one row that begins with ERROR, so the caller's comparison fails
    // instead of reading an empty result. The warning puts the reader's reason in the log beside
    // that failure.
    static std::vector<QStringList> readOk(const QByteArray &bytes)
    {
        QString error;
        const auto rows = journal::xlsxRows(bytes, &error);
        if (!rows) {
            qWarning("%s", qPrintable(error));
            return {{QStringLiteral("ERROR: ") + error}};
        }
        return *rows;
    }

private slots:
    void handmade_data()
    {
        QTest::addColumn<Members>("parts");
        QTest::addColumn<bool>("zip64");
        QTest::addColumn<Rows>("rows");

        // Indexes 0 and 1 pick the two shared items in order. Row 2 has A2 and C2 only, so a blank
        // must stand for B2, or the 5 would slip into the second column.
        QTest::newRow("shared and inline strings, a number, a gap")
            << workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>")
                            + row(2, inlineCell("A2", "ИБ-21") + cell("C2", "5")),
                        "<si><t>Группа</t></si><si><t>ФИО</t></si>")
            << false << Rows {{"Группа", "ФИО"}, {"ИБ-21", "", "5"}};
        // Rows 1 and 2 come before the first filled row and vanish, row 4 lies between filled ones
        // and stays as an empty list. Row 7 has only styled cells without values, so it is
        // dropped, and its B7 must not be refused as a shared string with no index.
        QTest::newRow("empty rows kept between filled ones only")
            << workbook(row(3, inlineCell("B3", "а")) + row(4, "") + row(5, inlineCell("A5", "б"))
                        + row(7, "<c r=\"A7\" s=\"1\"/><c r=\"B7\" t=\"s\" s=\"2\"/>"))
            << false << Rows {{"", "а"}, {}, {"б"}};
        // Without r attributes, position is all there is: each row follows the one before it, each
        // cell takes the next column.
        QTest::newRow("rows and cells without references")
            << workbook("<row><c><v>1</v></c><c><v>2</v></c></row><row>"
                        "<c t=\"inlineStr\"><is><t>x</t></is></c></row>")
            << false << Rows {{"1", "2"}, {"x"}};
        // Columns come from the references, not from the order of writing. For C1 the later value
        // wins, and B1, never written, is blank.
        QTest::newRow("cells out of order, a cell written twice") << workbook(
            row(1, inlineCell("C1", "в") + inlineCell("A1", "а") + inlineCell("C1", "г")))
                                                                  << false << Rows {{"а", "", "г"}};
        // The space between the two words belongs to the second run, so trimming the runs before
        // joining them would run the words together.
        QTest::newRow("rich text runs joined, the phonetic guide left out")
            << workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"),
                        "<si><r><rPr><b/></rPr><t>Гончарова</t></r><r><t xml:space=\"preserve\">"
                        " Анна</t></r><rPh sb=\"0\" eb=\"1\"><t>ゴン</t></rPh></si>")
            << false << Rows {{"Гончарова Анна"}};
        // _x000D_ stands for a carriage return. _x005F_ stands for an underscore, so the second
        // text decodes to _x0041_ and must stop there: a second pass over the result would turn it
        // into the letter A.
        QTest::newRow("characters XML cannot hold, escaped as Excel does")
            << workbook(row(1, inlineCell("A1", "а_x000D_б") + inlineCell("B1", "_x005F_x0041_")))
            << false << Rows {{"а\rб", "_x0041_"}};
        // The stored result is read, not the formula. Booleans come out as Russian words, errors
        // keep their text, and E1, with a formula but no type, is an ordinary number.
        QTest::newRow("formula results, booleans, errors")
            << workbook(row(1,
                            "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"x\"</f><v>ax</v></c>"
                            "<c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"b\"><v>0</v></c>"
                            "<c r=\"D1\" t=\"e\"><v>#N/A</v></c>"
                            "<c r=\"E1\"><f>1+1</f><v>2</v></c>"))
            << false << Rows {{"ax", "ИСТИНА", "ЛОЖЬ", "#N/A", "2"}};
        {
            // Written out in full because workbookParts uses the default namespace and the prefix
            // r. Here the main elements have the prefix x, the relationship attribute has rel, and
            // the sheet is called data.xml, so fixed prefixes or a guessed file name would miss
            // it.
            Members parts;
            parts.push_back({QStringLiteral("xl/workbook.xml"),
                             xmlHead() + "<x:workbook xmlns:x=\"" + MainNs + "\" xmlns:rel=\""
                                 + RelNs
                                 + "\"><x:sheets><x:sheet name=\"A\" sheetId=\"1\" "
                                   "rel:id=\"R1\"/></x:sheets></x:workbook>"});
            parts.push_back(
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                 xmlHead()
                     + "<Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"R1\" Type=\""
                     + WorksheetType + "\" Target=\"worksheets/data.xml\"/></Relationships>"});
            parts.push_back({QStringLiteral("xl/worksheets/data.xml"),
                             xmlHead() + "<x:worksheet xmlns:x=\"" + MainNs
                                 + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
                                   "t=\"inlineStr\"><x:is><x:t>с префиксом</x:t></x:is></x:c>"
                                   "</x:row></x:sheetData></x:worksheet>"});
            QTest::newRow("prefixed elements, as the OpenXML SDK writes them")
                << parts << false << Rows {{"с префиксом"}};
        }
        {
            // The second sheet is the one stored as sheet1.xml. Picking the part by its usual name
            // would give the second sheet's text instead of the first's.
            Members parts = workbookParts(
                {{"Список", "worksheets/roster.xml"}, {"Старый", "worksheets/sheet1.xml"}});
            parts = withSheet(parts, QStringLiteral("xl/worksheets/roster.xml"),
                              row(1, inlineCell("A1", "первый")));
            parts = withSheet(parts, QStringLiteral("xl/worksheets/sheet1.xml"),
                              row(1, inlineCell("A1", "второй")));
            QTest::newRow("the first sheet found by the workbook's relationships")
                << parts << false << Rows {{"первый"}};
        }
        {
            // Three sheets, of which only the last qualifies. Its target begins with a slash and
            // so counts from the root of the archive, where the other targets count from xl/.
            Members parts
                = workbookParts({{"Диаграмма", "chartsheets/sheet1.xml",
                                  "http://schemas.openxmlformats.org/officeDocument/"
                                  "2006/relationships/chartsheet"},
                                 {"Скрытый", "worksheets/sheet2.xml", WorksheetType, "hidden"},
                                 {"Список", "/xl/worksheets/sheet3.xml"}});
            // The chart sheet's part holds the XML of an empty worksheet, so its content does not
            // give it away. Only the relationship type does, and reading it would give no rows at
            // all.
            parts = withSheet(parts, QStringLiteral("xl/chartsheets/sheet1.xml"), "");
            parts = withSheet(parts, QStringLiteral("xl/worksheets/sheet2.xml"),
                              row(1, inlineCell("A1", "скрытый")));
            parts = withSheet(parts, QStringLiteral("xl/worksheets/sheet3.xml"),
                              row(1, inlineCell("A1", "видимый")));
            QTest::newRow("a chart sheet and a hidden sheet before it passed over")
                << parts << false << Rows {{"видимый"}};
        }
        {
            Members parts;
            // With no workbook and no relationships to follow, the part's own name is the only way
            // to the sheet.
            parts.push_back({QStringLiteral("XL\\Worksheets\\Sheet1.XML"),
                             sheetXml(row(1, inlineCell("A1", "без книги")))});
            QTest::newRow("no workbook part, the sheet's name in other case and with backslashes")
                << parts << false << Rows {{"без книги"}};
        }
        QTest::newRow("ZIP64 records")
            << workbook(row(1, inlineCell("A1", "zip64"))) << true << Rows {{"zip64"}};
        {
            Members parts
                = workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"), "<si><t>с</t></si>");
            for (Member &m : parts) {
                m.deflated = false;
            }
            QTest::newRow("stored members") << parts << false << Rows {{"с"}};
        }
        // XFD is column 24*676 + 6*26 + 4 = 16384, hence 16383 blanks before the text.
        QTest::newRow("a lone cell as far right as Excel goes")
            << workbook(row(1, inlineCell("XFD1", "край"))) << false
            << Rows {blanks(16383) << "край"};
        // A sheet with no cells is a success with no rows, not an error.
        QTest::newRow("an empty sheet") << workbook("") << false << Rows {};
    }

    void handmade()
    {
        QFETCH(Members, parts);
        QFETCH(bool, zip64);
        QFETCH(Rows, rows);
        QCOMPARE(rowsOf(readOk(spreadsheet::zipOf(parts, zip64))), rows);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A piece of the expected error text. Matching it shows that the archive was refused for
        // the intended reason and not by some other check that happened to come first.
        QTest::addColumn<QString>("because");

        // Two items make 0 and 1 the valid indexes, so 2 is the first one past the end.
        QTest::newRow("shared string past the last") << spreadsheet::zipOf(workbook(
            row(1, "<c r=\"A1\" t=\"s\"><v>2</v></c>"), "<si><t>а</t></si><si><t>б</t></si>"))
                                                     << "shared string 2";
        QTest::newRow("shared string below the first") << spreadsheet::zipOf(
            workbook(row(1, "<c r=\"A1\" t=\"s\"><v>-1</v></c>"), "<si><t>а</t></si>"))
                                                       << "shared string -1";
        // Twenty nines exceed a 64-bit integer. The message is expected to quote the index as
        // stored, not a wrapped or zeroed number.
        QTest::newRow("shared string index no number") << spreadsheet::zipOf(workbook(
            row(1, "<c r=\"A1\" t=\"s\"><v>99999999999999999999</v></c>"), "<si><t>а</t></si>"))
                                                       << "shared string 9999";
        QTest::newRow("shared string and no shared strings part")
            << spreadsheet::zipOf(workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>")))
            << "shared string 0";
        QTest::newRow("cell reference to row 0")
            << spreadsheet::zipOf(workbook(row(1, cell("A0", "1")))) << "bad cell reference";
        // XFE is column 16385, one past the last.
        QTest::newRow("cell reference past XFD")
            << spreadsheet::zipOf(workbook(row(1, cell("XFE1", "1")))) << "bad cell reference";
        // The last row is 1048576, or 1 << 20, so this is one past it.
        QTest::newRow("cell reference past the last row")
            << spreadsheet::zipOf(workbook(row(1, cell("A1048577", "1")))) << "bad cell reference";
        // The letter looks like a Latin A but is another character, so the reference names no
        // column.
        QTest::newRow("cell reference in Cyrillic")
            << spreadsheet::zipOf(workbook(row(1, cell("А1", "1")))) << "bad cell reference";
        QTest::newRow("row number 0")
            << spreadsheet::zipOf(workbook(row(0, cell("A1", "1")))) << "bad row number";
        // Only two cells are written, but they are the opposite corners of the largest sheet.
        // Without the gaps in the count, the limit would never be met and the blanks between them
        // would have to be made.
        QTest::newRow("more cells than read, gaps counted") << spreadsheet::zipOf(
            workbook(row(1, cell("A1", "1")) + row(1048576, cell("XFD1048576", "1"))))
                                                            << "more than 1000000 cells";
        // A reader that called itself once for each open element could run out of stack here, so
        // depth needs a limit of its own, whatever the size of the part.
        QTest::newRow("sheet nested 100000 deep") << spreadsheet::zipOf(
            workbook(QByteArray("<row r=\"1\"><c r=\"A1\"><v>") + QByteArray("<x>").repeated(100000)
                     + "1" + QByteArray("</x>").repeated(100000) + "</v></c></row>"))
                                                  << "nested too deep";
        QTest::newRow("shared strings nested 100000 deep")
            << spreadsheet::zipOf(workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"),
                                           "<si>" + QByteArray("<r>").repeated(100000)
                                               + QByteArray("</r>").repeated(100000) + "</si>"))
            << "nested too deep";
        {
            // Each of b, c and d is ten times the one before, so one d is 1000 copies of a and the
            // cell asks for 3000. The expected refusal names the DTD itself, not the size the text
            // would reach.
            const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE worksheet ["
                                      "<!ENTITY a \"hahahahahahahahahahaha\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                      "spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
                                      "<c r=\"A1\" t=\"inlineStr\"><is><t>&d;&d;&d;</t></is></c>"
                                      "</row></sheetData></worksheet>";
            Members parts = workbookParts({{"Лист1", "worksheets/sheet1.xml"}});
            parts.push_back({QStringLiteral("xl/worksheets/sheet1.xml"), laughs});
            QTest::newRow("a DTD with entities") << spreadsheet::zipOf(parts) << "DTD";
        }
        {
            Members parts = workbook(row(1, inlineCell("A1", "а")));
            // The last 30 bytes are exactly the closing tags of row, sheetData and worksheet. The
            // cell before them is whole, yet it must not be given out as a result. The cut is made
            // before zipping, so it is the XML that is incomplete and not the archive.
            parts.back().data.chop(30);
            QTest::newRow("sheet XML cut short") << spreadsheet::zipOf(parts) << "sheet:";
        }
        QTest::newRow("no worksheet")
            << spreadsheet::zipOf(workbookParts({{"Лист1", "worksheets/sheet1.xml"}}))
            << "no worksheet";
        // This is the end record alone, 22 bytes with every count at zero: a valid ZIP without
        // members. It passes as an archive and fails only when a sheet is looked for.
        QTest::newRow("empty archive")
            << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << "no worksheet";
        {
            Members parts = workbook(row(1, cell("A1", "1")));
            // Bit 0 of a member's flags marks it as encrypted.
            parts.back().flags = 1;
            QTest::newRow("encrypted member") << spreadsheet::zipOf(parts) << "encrypted";
        }
        {
            Members parts = workbook(row(1, cell("A1", "1")));
            parts.back().method = 12;
            QTest::newRow("bzip2 member") << spreadsheet::zipOf(parts) << "method 12";
        }
        // Just below 0xffffffff, which in a ZIP header would mean that the true size stands in a
        // ZIP64 record.
        QTest::newRow("member claiming 4 GB")
            << claimingSize(row(1, cell("A1", "1")), 0xfffffff0) << "too large";
        // 63 MB is under the 64 MB cap, so the claim alone does not condemn the member; the
        // mismatch with what it inflates to has to.
        QTest::newRow("member claiming 63 MB, holding 80 bytes")
            << claimingSize(row(1, cell("A1", "1")), 63 << 20) << "sizes";
        QTest::newRow("member claiming less than it holds")
            << claimingSize(row(1, cell("A1", "1")), 20) << "sizes";
        {
            Members parts = workbookParts({{"Лист1", "worksheets/sheet1.xml"}});
            parts.push_back(bomb(QStringLiteral("xl/worksheets/sheet1.xml"), 200LL << 20));
            QTest::newRow("bomb: 200 MB from 200 KB, as it says")
                << spreadsheet::zipOf(parts) << "too large";
        }
        {
            Members parts = workbookParts({{"Лист1", "worksheets/sheet1.xml"}});
            parts.push_back(bomb(QStringLiteral("xl/worksheets/sheet1.xml"), 200LL << 20));
            // Replaces the honest size that bomb filled in. The claim now looks harmless, so only
            // the ratio watched while inflating can stop it: a run of one letter deflates to
            // slightly less than a thousandth of its size.
            parts.back().claimedSize = 1000;
            QTest::newRow("bomb claiming 1000 bytes")
                << spreadsheet::zipOf(parts) << "inflates more than 1000 times";
        }
        {
            Members parts = workbook("");
            // The extra members are empty and stored, so it is their number and not their bulk
            // that is refused.
            for (int i = 0; i < 20001; ++i) {
                parts.push_back({QStringLiteral("m%1").arg(i), QByteArray(), false});
            }
            QTest::newRow("too many members") << spreadsheet::zipOf(parts) << "too many members";
        }
        QTest::newRow("a CSV file")
            << QByteArray("Группа;ФИО\nИБ-21;Гончарова Анна\n") << "not a ZIP";
        QTest::newRow("no bytes") << QByteArray() << "not a ZIP";
        // The signature gets this one past the check that stops the two rows above, so the missing
        // end record must be reported instead.
        QTest::newRow("a ZIP signature and nothing else")
            << QByteArray("PK\x03\x04", 4) << "no end of central directory";
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, because);
        QString error;
        const auto rows = journal::xlsxRows(bytes, &error);
        // The message may be built even when the check holds, so the number of rows is read only
        // if there are rows.
        QVERIFY2(!rows, qPrintable(QStringLiteral("read %1 rows").arg(rows ? rows->size() : 0)));
        QVERIFY2(error.contains(because), qPrintable(error));
    }

    // A member past 64 MB that compresses as an ordinary sheet does, so that
    // the cap and not the ratio refuses it.
    void memberPastTheCap()
    {
        QByteArray data;
        data.reserve(66 << 20);
        // A fixed seed gives the same sheet in every run. Random digits compress only a few times
        // over, far from the ratio of 1000 that stops a bomb.
        QRandomGenerator random(7);
        data += "<row r=\"1\">";
        // One megabyte over the cap is enough. All cells share the reference A1, which makes no
        // difference, as the member is to be refused while inflating.
        while (data.size() < (65 << 20)) {
            data += "<c r=\"A1\"><v>" + QByteArray::number(random.generate()) + "</v></c>";
        }
        data += "</row>";
        Members parts = workbook(data);
        parts.back().level = Z_BEST_SPEED;
        // A small claim gets past the check of declared sizes, so the cap has to be kept on the
        // bytes that really come out.
        parts.back().claimedSize = 1000;
        QString error;
        QVERIFY(!journal::xlsxRows(spreadsheet::zipOf(parts), &error));
        QVERIFY2(error.contains(QLatin1String("inflates past 64 MB")), qPrintable(error));
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        // Whole values are written out plainly, so that a record number stored as 2.0230001E7
        // reads 20230001. The rest, including 1E+20, keep their stored characters: formatting them
        // anew could change their digits. Text that is no number is passed on and does not make
        // the sheet fail.
        QTest::newRow("whole") << QByteArray("5") << "5";
        QTest::newRow("whole with .0") << QByteArray("5.0") << "5";
        QTest::newRow("whole in exponent form") << QByteArray("2.0230001E7") << "20230001";
        QTest::newRow("negative") << QByteArray("-3") << "-3";
        QTest::newRow("negative zero") << QByteArray("-0") << "0";
        QTest::newRow("fraction as stored") << QByteArray("2.5") << "2.5";
        QTest::newRow("binary noise as stored")
            << QByteArray("1.0000000000000001E-2") << "1.0000000000000001E-2";
        QTest::newRow("too large to be whole, as stored") << QByteArray("1E+20") << "1E+20";
        QTest::newRow("no number, as stored") << QByteArray("n/a") << "n/a";
    }

    void numbers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        QCOMPARE(rowsOf(readOk(spreadsheet::zipOf(workbook(row(1, cell("A1", stored)))))),
                 Rows {{text}});
    }

    // libxlsxwriter's workbooks: shared strings, and inline strings in its
    // constant-memory mode.
    void libxlsxwriterWorkbook_data()
    {
        QTest::addColumn<bool>("constantMemory");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings (constant memory)") << true;
    }

    void libxlsxwriterWorkbook()
    {
#ifndef TAMVIRON_HAVE_XLSXWRITER
        // The library's header is included under the same macro, so every call to it has to stay
        // in the other branch.
        QSKIP("built without libxlsxwriter");
#else
        QFETCH(bool, constantMemory);
        // libxlsxwriter takes a char path: on Windows in the ANSI code page,
        // which need not hold Cyrillic.
        const QString path = m_dir.filePath(QStringLiteral("roster-%1.xlsx").arg(constantMemory));
        const QByteArray name = QFile::encodeName(path);
        // The braces zero every option first; only constant_memory is then set, and the library
        // would otherwise read garbage from the rest.
        lxw_workbook_options options = {};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        lxw_workbook *book = workbook_new_opt(name.constData(), &options);
        QVERIFY(book);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Список");
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        // Rows and columns count from 0 here. Rows are written from top to bottom, as
        // constant-memory mode requires: it writes a row out once a later one begins, and nothing
        // can be added to it afterwards.
        worksheet_write_string(sheet, 0, 0, "ФИО", bold);
        worksheet_write_string(sheet, 0, 1, "Группа", bold);
        worksheet_write_string(sheet, 0, 2, "Балл", nullptr);
        // Column 3 is skipped, so the expected row has a blank before this text.
        worksheet_write_string(sheet, 0, 4, "с пропуском", nullptr);
        // Written as a string, so the leading equals sign is text and must come back unchanged.
        worksheet_write_string(sheet, 1, 0, "=Гончарова Анна", nullptr);
        worksheet_write_string(sheet, 1, 1, "ИБ-21", nullptr);
        worksheet_write_number(sheet, 1, 2, 5, nullptr);
        lxw_rich_string_tuple surname = {bold, const_cast<char *>("Иванов ")};
        lxw_rich_string_tuple first = {nullptr, const_cast<char *>("Пётр")};
        // The library finds the end of the runs by the null pointer.
        lxw_rich_string_tuple *runs[] = {&surname, &first, nullptr};
        worksheet_write_rich_string(sheet, 2, 0, runs, nullptr);
        worksheet_write_number(sheet, 2, 2, 4.5, nullptr);
        // The library calculates nothing; the last argument is the result it stores, and that is
        // what the reader must return. Row index 3 was skipped, which gives the empty row in the
        // expected list.
        worksheet_write_formula_str(sheet, 4, 0, "=\"a\"&\"b\"", nullptr, "ab");
        worksheet_write_boolean(sheet, 4, 1, 1, nullptr);
        worksheet_write_number(sheet, 4, 2, 20230001, nullptr);
        worksheet_write_number(sheet, 4, 3, 1e20, nullptr);
        // Cells with a format and no value: they must add neither a sixth row nor further columns.
        worksheet_write_blank(sheet, 5, 0, bold);
        worksheet_write_blank(sheet, 5, 5, bold);
        // The file is written here, so it can be opened only after this. The call also frees the
        // book with its sheet and format, and none of those pointers may be used again.
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(journal::looksLikeZip(bytes));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(rowsOf(readOk(bytes)),
                 (Rows {{"ФИО", "Группа", "Балл", "", "с пропуском"},
                        {"=Гончарова Анна", "ИБ-21", "5"},
                        {"Иванов Пётр", "", "4.5"},
                        {},
                        {"ab", "ИСТИНА", "20230001", "1E+20"}}));
#endif
    }

    // A roster as a dean's office might keep it, saved as XLSX by Calc.
    void libreOfficeWorkbook()
    {
        if (!spreadsheet::Office::installed()) {
            QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed");
        }
        const QString csv = m_dir.filePath(QStringLiteral("список группы.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The quoted field holds the separator itself, =2+3 is to be calculated by Calc and read
        // back as 5, the row of separators alone must stay as an empty row, and the blanks that
        // end the last row are to be dropped.
        file.write("Группа;ФИО;Номер зачётки;Балл\n"
                   "ИБ-21;Константинопольская Александра Владимировна;20230001;4.5\n"
                   "ИБ-21;\"Иванов; Пётр\";20230002;=2+3\n"
                   ";;;\n"
                   "ХТ-23;Ёлкина Мария;;\n");
        // Flushes the text to disk before another process reads it.
        file.close();
        spreadsheet::Office office(m_dir.filePath(QStringLiteral("profile")));
        QString said;
        // Semicolons, double quotes, UTF-8, from the first line.
        QVERIFY2(office.convert(csv, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), m_dir.path(),
                                &said, QStringLiteral("CSV:59,34,76,1")),
                 qPrintable(said));
        QFile book(m_dir.filePath(QStringLiteral("список группы.xlsx")));
        QVERIFY2(book.open(QIODevice::ReadOnly), qPrintable(said));
        const std::vector<QStringList> rows = readOk(book.readAll());
        QVERIFY(!rows.empty());
        // value(1) gives an empty string if the row is too short, where an index would stop the
        // whole program.
        QCOMPARE(rows.front().value(1), QStringLiteral("ФИО"));
        QCOMPARE(rowsOf(rows),
                 (Rows {{"Группа", "ФИО", "Номер зачётки", "Балл"},
                        {"ИБ-21", "Константинопольская Александра Владимировна", "20230001", "4.5"},
                        {"ИБ-21", "Иванов; Пётр", "20230002", "5"},
                        {},
                        {"ХТ-23", "Ёлкина Мария"}}));
    }

    // Any prefix of a real workbook is refused, never taken for rows.
    void cutAnywhere()
    {
        const QByteArray whole = spreadsheet::zipOf(
            workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>") + row(2, inlineCell("B2", "б")),
                     "<si><t>а</t></si>"));
        // Shows first that the uncut workbook is read; otherwise the refusals below could come
        // from a bad sample.
        QVERIFY(journal::xlsxRows(whole, nullptr));
        // Lengths run from 0 to one byte short of the whole. A ZIP keeps its end record last, so
        // each cut damages or removes it. The type follows size(), which differs between Qt
        // versions.
        for (decltype(whole.size()) length = 0; length < whole.size(); ++length) {
            QString error;
            QVERIFY2(!journal::xlsxRows(whole.left(length), &error),
                     qPrintable(QStringLiteral("cut at %1").arg(length)));
            QVERIFY(!error.isEmpty());
        }
    }

    // Each byte of a real workbook changed in turn: rows or an error, and
    // the members' checksums catch every change inside their data.
    void flippedAnywhere()
    {
        const Members parts
            = workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>") + row(2, inlineCell("B2", "б")),
                       "<si><t>а</t></si>");
        const QByteArray whole = spreadsheet::zipOf(parts);
        int read = 0;
        for (decltype(whole.size()) at = 0; at < whole.size(); ++at) {
            QByteArray bytes = whole;
            // Exclusive or with a nonzero value changes the byte whatever it was, so no round
            // tests the untouched archive by chance.
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
            QString error;
            const auto rows = journal::xlsxRows(bytes, &error);
            if (rows) {
                ++read;
                // Only bytes the reader has no use for may change unseen:
                // what it gives is then the workbook's own.
                QCOMPARE(rowsOf(*rows), (Rows {{"а"}, {"", "б"}}));
            } else {
                QVERIFY(!error.isEmpty());
            }
        }
    }

    // The parts' XML changed at random (bytes changed, cut, repeated), in
    // archives whose checksums hold: the XML readers see the damage.
    void damagedXml()
    {
        // Shared, rich, inline, numeric and formula cells together, so that the damage can strike
        // each kind of cell as well as the workbook and its relationships.
        const Members parts
            = workbook(row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>")
                           + row(2,
                                 inlineCell("A2", "ИБ-21") + cell("C2", "5")
                                     + "<c r=\"D2\" t=\"str\"><f>1</f><v>x</v></c>"),
                       "<si><t>Группа</t></si><si><r><t>Ф</t></r><r><t>ИО</t></r></si>");
        // The fixed seed makes a failing round come up again in the next run.
        QRandomGenerator random(2027);
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            // A fresh copy for each round, so that damage does not add up. One of its four parts
            // is then changed through the reference.
            Members damaged = parts;
            QByteArray &xml = damaged[random.bounded(static_cast<int>(damaged.size()))].data;
            switch (random.bounded(3)) {
            case 0:
                // The upper bound is exclusive: one to three bytes are changed.
                for (int k = random.bounded(1, 4); k > 0; --k) {
                    xml[random.bounded(static_cast<int>(xml.size()))]
                        = static_cast<char>(random.bounded(256));
                }
                break;
            case 1:
                // The new length is at most one less than the old, so something is always lost.
                xml.truncate(random.bounded(static_cast<int>(xml.size())));
                break;
            default: {
                const int from = random.bounded(static_cast<int>(xml.size()));
                const int length = random.bounded(1, 40);
                // mid() copies up to 39 bytes, fewer near the end, before insert changes the
                // array. One to 49 copies go in ahead of the original, so the part grows by at
                // most 1911 bytes.
                xml.insert(from, xml.mid(from, length).repeated(random.bounded(1, 50)));
            }
            }
            QString error;
            // Zipped after the damage, so the checksums match the spoiled XML and cannot be what
            // refuses it. Rows that do come back are only counted, since a changed letter may give
            // different but proper text.
            const auto rows = journal::xlsxRows(spreadsheet::zipOf(damaged), &error);
            if (rows) {
                ++read;
            } else {
                QVERIFY(!error.isEmpty());
            }
        }
        // Most damage is seen; some (a changed letter in a text) is not damage.
        QVERIFY(read > 0 && read < 3000);
    }

    // Qt Test runs this before all other slots, wherever it is declared. If it fails, the tests
    // that write into m_dir do not run.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }
};

// Supplies main(), which runs the slots. The include after it is needed because a class with
// Q_OBJECT defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
