#include "xlsxread.h"

namespace journal {

bool looksLikeZip(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

std::optional<std::vector<QStringList>> xlsxRows(const QByteArray &, QString *error)
{
    *error = QStringLiteral("XLSX is not read yet");
    return std::nullopt;
}

} // namespace journal
