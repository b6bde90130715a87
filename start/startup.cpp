#include "startup.h"

#include "LRN1/textfit.h"
#include "LRN1/tform3.h"
#include "Labi/tform2.h"
#include "bank/bankfile.h"
#include "forms/application.h"

#include "bankfetch.h"
#include "journalrecorder.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "flask.xpm"

TForm2 *Form2 = nullptr;
JournalRecorder *Journal = nullptr;

namespace {

#ifdef Q_OS_UNIX
int terminationPipe[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}
#endif

// SIGTERM and SIGHUP (the session ending) end the program as its exits do,
// so that a test in progress is recorded.
void quitOnTermination()
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) {
        return;
    }
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, qApp);
    // Not QCoreApplication::quit(): in Qt 6 it closes the windows first, and
    // the test window closing would be recorded as the student leaving it.
    QObject::connect(notifier, &QSocketNotifier::activated, qApp,
                     [] { forms::Application::Terminate(); });
    struct sigaction action
    {
    };
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
#endif
}

} // namespace

QString chooseBank(const QString &path)
{
    return chooseBank(path, path.isEmpty() ? bank::BankFileBytes() : bank::readBankFileBytes(path));
}

QString chooseBank(const QString &path, const std::optional<bank::BankFileBytes> &file)
{
    bank::setInUse(nullptr);
    if (path.isEmpty()) {
        return {};
    }
    bank::BankReading reading;
    if (file) {
        reading = bank::bankFromFileBytes(*file);
    } else {
        reading.problem = QStringLiteral("не прочитан за %1 с")
                              .arg(static_cast<qlonglong>(BankFileWait.count()));
    }
    if (reading.bank) {
        const TextFit fit = firstUnfitText(*Form3, *reading.bank, &bank::compiled());
        if (fit.finding.rule != bank::Rule::none) {
            reading.problem = QStringLiteral("%1 (%2 пикс. из %3)")
                                  .arg(bank::findingText(fit.finding))
                                  .arg(fit.needed)
                                  .arg(fit.room);
            reading.bank.reset();
        }
    }
    if (!reading.bank) {
        return QStringLiteral("tamviron: bank: %1: %2; вопросы — из встроенного банка")
            .arg(QDir::toNativeSeparators(path), reading.problem);
    }
    bank::setInUse(std::move(reading.bank));
    return {};
}

int runTamviron(int argc, char *argv[], const std::function<void()> &afterCreate)
{
    // The program takes no arguments: Qt sees only the program's name.
    int qtArgc = argc > 0 ? 1 : 0;
    forms::Application::Prepare();
    QApplication app(qtArgc, argv);
    // The windows' class on X11 (the desktop entry's StartupWMClass) whatever
    // the binary is called, and the desktop entry's name for Wayland and docks.
    QCoreApplication::setApplicationName(QStringLiteral("tamviron"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TAMVIRON_APP_ID));

    // The journal, only where the system's configuration names a folder:
    // without one the program reads and writes nothing more. Read first, so
    // that a bank file it names is read while the windows are made.
    const journal::Config config = journal::systemConfig();
    BankFileFetch bankFile(config.bankFile);

    forms::Application::Initialize();
    forms::Application::setTitle(QStringLiteral("Тамвирон. Версия 2 NEW!"));
    forms::Application::setIcon(QIcon(QPixmap(flask_xpm)));
    forms::Application::CreateForm(Form2);
    forms::Application::CreateForm(Form3);
    for (const QString &problem : config.problems) {
        std::fprintf(stderr, "tamviron: journal: %s\n", qUtf8Printable(problem));
    }
    if (const QString said = chooseBank(config.bankFile, bankFile.wait(BankFileWait));
        !said.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(said));
    }
    std::unique_ptr<JournalRecorder> recorder;
    if (config.on) {
        recorder = std::make_unique<JournalRecorder>(config, Form2, Form3);
        Journal = recorder.get();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, recorder.get(),
                         &JournalRecorder::programEnding);
        // The session ending: an X11 session manager asks first, systemd
        // sends SIGTERM, Windows sends WM_ENDSESSION (the recorder hears that).
#if QT_CONFIG(sessionmanager)
        QObject::connect(&app, &QGuiApplication::commitDataRequest, recorder.get(),
                         [rec = recorder.get()](QSessionManager &) { rec->programEnding(); });
#endif
        quitOnTermination();
    }
    if (afterCreate) {
        afterCreate();
    }
    forms::Application::Run();
    Journal = nullptr;
    recorder.reset();
    forms::Application::Finish();
    return 0;
}
