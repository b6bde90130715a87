// A PDF read back as its reader would: pdftotext and pdfinfo, Linux
// programs a Windows test cannot start, each under a time limit.
#pragma once

#ifndef Q_OS_WIN

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString pdfText(const QString &pdf, const QStringList &options = {})
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), QStringList(options) << pdf << QStringLiteral("-"));
    if (!text.waitForFinished(60000)) {
        text.kill();
        text.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

inline int pdfPages(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000)) {
        info.kill();
        info.waitForFinished(5000);
        return 0;
    }
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

#endif
