#include "application.h"

#include "nativewindow.h"
#include "qtcompat.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace forms {

void Application::Prepare()
{
    nativewindow::prepare();
    scaleAsQt6();
}

void Application::Initialize()
{
    // Forms end the program only through Terminate or their main form.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The classic look the forms were designed for: grey bevelled buttons with
    // a dotted frame on the one that has the focus. It also draws faster than
    // Fusion, whose cached button pixmaps are not shared between widgets with
    // palettes of their own.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(classic);
    }
}

void Application::setTitle(const QString &title)
{
    QGuiApplication::setApplicationDisplayName(title);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TForm *>(widget)) {
            form->applyTaskBarTitle();
        }
    }
}

QString Application::title()
{
    return QGuiApplication::applicationDisplayName();
}

void Application::setIcon(const QIcon &icon)
{
    QApplication::setWindowIcon(icon);
}

int Application::Run()
{
    if (s_mainForm) {
        s_mainForm->Show();
    }
    return QApplication::exec();
}

void Application::Terminate()
{
    QCoreApplication::exit(0);
}

void Application::Finish()
{
    delete s_mainForm;
    s_mainForm = nullptr;
}

} // namespace forms
