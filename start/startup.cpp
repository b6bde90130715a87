#include "startup.h"

#include "LRN1/tform3.h"
#include "Labi/tform2.h"
#include "forms/application.h"

#include <QApplication>

#include "flask.xpm"

TForm2 *Form2 = nullptr;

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

    forms::Application::Initialize();
    forms::Application::setTitle(QStringLiteral("Тамвирон. Версия 2 NEW!"));
    forms::Application::setIcon(QIcon(QPixmap(flask_xpm)));
    forms::Application::CreateForm(Form2);
    forms::Application::CreateForm(Form3);
    if (afterCreate) {
        afterCreate();
    }
    forms::Application::Run();
    forms::Application::Finish();
    return 0;
}
