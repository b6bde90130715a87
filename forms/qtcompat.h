// The few things Qt 5.15 does otherwise than Qt 6, in one place.
#pragma once

#include <QGuiApplication>
#include <QString>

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

} // namespace forms
