// libFuzzer's entry for the bank file's reader: any bytes, read as a bank
// file, must neither crash nor give a bank that reads otherwise when written
// and read again; a bank read is checked by the rules, whatever it holds.
// tools/fuzz-bankfile builds and runs it.
#include "bank/bankfile.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const bank::BankReading reading = bank::parseBankFile(bytes);
    if (!reading.bank) {
        if (reading.problem.isEmpty()) {
            std::fputs("refused without a reason\n", stderr);
            std::abort();
        }
        return 0;
    }
    bank::firstFault(*reading.bank);
    const QByteArray written = bank::bankFileJson(*reading.bank);
    const bank::BankReading again = bank::parseBankFile(written);
    if (!again.bank || bank::bankFileJson(*again.bank) != written) {
        std::fputs("a bank read does not read back as written\n", stderr);
        std::abort();
    }
    return 0;
}
