#include "exportjson.h"

#include "bank.h"

namespace bank {

void appendJsonString(QByteArray &out, Text text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += QByteArray("\\u00")
                    + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Keys stay in the documented order, which QJsonObject would sort.
QByteArray exportJson()
{
    QByteArray out = "{\"blocks\":[";
    bool firstBlock = true;
    for (const LabBlock *block : LabBlocks) {
        out += firstBlock ? "{" : ",{";
        firstBlock = false;
        out += "\"lab\":" + QByteArray::number(block->labNumber) + ",\"title\":";
        appendJsonString(out, block->title);
        out += ",\"questions\":[";
        bool firstQuestion = true;
        for (const BankQuestion &question : block->questions) {
            out += firstQuestion ? "{\"text\":" : ",{\"text\":";
            firstQuestion = false;
            appendJsonString(out, question.text);
            out += ",\"answers\":[";
            for (std::size_t f = 0; f < question.answers.field.size(); ++f) {
                if (f > 0) {
                    out += ',';
                }
                appendJsonString(out, question.answers.field[f]);
            }
            out += "],\"source\":";
            appendJsonString(out, question.source);
            out += '}';
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

} // namespace bank
