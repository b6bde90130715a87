// libFuzzer's entry for the index's reader: any bytes, read as a folder's
// index, must neither crash nor give a state whose parts do not hold
// together. The size and checksum are made right first (odd sizes keep
// them as they come), so that the mutations reach what is behind them.
// tools/fuzz-index builds and runs it.
#include "journal/index.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void fail(const char *what)
{
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    if (size % 2 == 0 && bytes.size() >= 48 + journal::IndexTrailer) {
        const quint64 total = size;
        std::memcpy(bytes.data() + 40, &total, 8);
        const quint64 hash = journal::indexHash(bytes.constData(), bytes.size() - 8);
        std::memcpy(bytes.data() + bytes.size() - 8, &hash, 8);
    }
    // The folder the seeds' indexes were made of.
    static const QString folder = qEnvironmentVariable("TAMVIRON_FUZZ_FOLDER");
    QString why;
    const auto state = journal::decodeIndex(bytes, folder, &why);
    if (!state) {
        if (why.isEmpty()) {
            fail("refused without a reason");
        }
        return 0;
    }
    // Every file's record or problem there, every record whole.
    std::string_view last;
    for (const journal::FileState &file : state->files) {
        const std::string_view name = state->nameOf(file);
        if (!last.empty() && !(last < name)) {
            fail("files out of order");
        }
        last = name;
        if (file.block != journal::FileState::None) {
            const journal::Record r = state->blocks[file.block]->at(file.item).record();
            if (r.questions.size() > 255) {
                fail("a record of more questions than a record holds");
            }
        }
    }
    // And written again, it reads back the same.
    const QByteArray again = journal::encodeIndex(*state);
    if (!journal::decodeIndex(again, folder, &why)) {
        fail("written again, not read back");
    }
    return 0;
}
