// The whole bank as one UTF-8 JSON document, for review outside the program.
#pragma once

#include <QByteArray>

namespace bank {

QByteArray exportJson();

} // namespace bank
