// The floor the program is measured against: a plain Qt window with the
// selection window's heading, buttons and a one-second timer, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

QFont boldFont(int pixelHeight)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(true);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    // Like the program, it takes no arguments: Qt sees only the name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);

    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        window.setGeometry(screen->availableGeometry());
    }

    auto *heading = new QLabel(QStringLiteral("Лабораторные работы по БЖД и Экологии"), &window);
    heading->setGeometry(8, 16, 788, 33);
    heading->setFont(boldFont(19));

    for (int i = 0; i < 18; ++i) {
        auto *button = new QPushButton(
            QStringLiteral("Лабораторная работа по безопасности жизнедеятельности N%1")
                .arg(i + 1, 2, 10, QLatin1Char('0')),
            &window);
        button->setGeometry(8, 56 + 24 * i, 785, 25);
        button->setFont(boldFont(11));
    }
    auto *quit = new QPushButton(QStringLiteral("Выход"), &window);
    quit->setGeometry(352, 496, 75, 25);
    quit->setFont(boldFont(11));

    // Ticks like the test window's timer; nothing listens.
    QTimer timer;
    timer.start(1000);

    window.show();
    return app.exec();
}
