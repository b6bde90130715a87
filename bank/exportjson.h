// The whole bank as one UTF-8 JSON document, for review outside the program.
#pragma once

#include "labblock.h"

#include <QByteArray>

namespace bank {

QByteArray exportJson();

// The text as a JSON string, UTF-8 kept as it is.
void appendJsonString(QByteArray &out, Text text);

} // namespace bank
