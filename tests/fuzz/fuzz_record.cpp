// libFuzzer's entry for the record reader: any bytes, read as a record file,
// must neither crash nor be taken for a record that Qt's own JSON parser
// reads otherwise or not at all, nor for one with a text no record holds. tools/fuzz-record builds
// and runs it.
#include "../journalreference.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool same(const journal::Record &a, const journal::Record &b)
{
    if (a.id != b.id || a.version != b.version || a.bankDate != b.bankDate
        || a.computer != b.computer || a.account != b.account || a.student != b.student
        || a.work != b.work || a.title != b.title || a.endedBy != b.endedBy || a.right != b.right
        || a.wrong != b.wrong || a.grade != b.grade || a.questions.size() != b.questions.size()
        || a.started != b.started || a.started.offsetFromUtc() != b.started.offsetFromUtc()
        || a.ended != b.ended || a.ended.offsetFromUtc() != b.ended.offsetFromUtc()) {
        return false;
    }
    for (decltype(a.questions.size()) i = 0; i < a.questions.size(); ++i) {
        const journal::Question &p = a.questions[i];
        const journal::Question &q = b.questions[i];
        if (p.work != q.work || p.number != q.number || p.timedOut != q.timedOut
            || p.answer != q.answer || p.right != q.right || p.seconds != q.seconds) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    journal::TextCache cache; // one a file: a cache kept would grow with every input
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const journal::Parsed parsed = journal::fromJson(bytes, size % 2 ? &cache : nullptr);
    if (!parsed.record) {
        if (parsed.problem.isEmpty()) {
            std::fputs("refused without a reason\n", stderr);
            std::abort();
        }
        return 0;
    }
    if (!refusedText(*parsed.record).isEmpty()) {
        std::fputs("read a record with a text no record may hold\n", stderr);
        std::abort();
    }
    const journal::Parsed byQt = referenceFromJson(bytes);
    if (!byQt.record || !same(*parsed.record, *byQt.record)) {
        std::fputs("read as a record that Qt reads otherwise\n", stderr);
        std::abort();
    }
    return 0;
}
