// bank-export: prints the question bank as JSON, for a teacher's review.
#include "exportjson.h"

#include <cstdio>

int main()
{
    const QByteArray json = bank::exportJson();
    return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout)
            == static_cast<std::size_t>(json.size())
        ? 0
        : 1;
}
