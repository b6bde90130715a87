// The few things Qt 5.15 does otherwise than Qt 6, in one place.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// Qt 6's UTF-16 string literal.
inline QString operator""_qs(const char16_t *text, size_t size)
{
    return QString::fromUtf16(text, static_cast<int>(size));
}
#endif

namespace forms {

// Qt 6 scales for high-density screens by the screen's exact factor, icons
// included; Qt 5 does only when told, before the application object exists.
inline void scaleAsQt6()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}

// Gives an object a new accessible interface under a new id, so that screen
// readers take it for another object. Qt 5 hands out the id just freed again
// when it was the last one given; a placeholder holds it meanwhile.
inline void renewAccessibleInterface(QObject *object)
{
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(object);
    if (!current) {
        return;
    }
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QWidget holder;
    const QAccessible::Id held
        = QAccessible::registerAccessibleInterface(new QAccessibleWidget(&holder));
    QAccessible::queryAccessibleInterface(object);
    QAccessible::deleteAccessibleInterface(held);
#endif
}

} // namespace forms
