// The «Ведомость» page's entries in the window's «Файл» menu: the sheet
// for the dean's office (XLSX), for a spreadsheet (CSV), to sign (PDF), and
// printed. What the page shows is what they write; the PDF and the printer
// are drawn on a thread, as the results' sheet is.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class BackgroundExport;
class QAction;
class QMenu;
class QPrinter;
class QTabWidget;
class QWidget;
class SheetPage;

class SheetActions : public QObject
{
    Q_OBJECT

public:
    SheetActions(QWidget *window, SheetPage *page);

    void addTo(QMenu *menu);
    // Ctrl+P prints where a teacher looks at the sheet; on the other pages
    // it stays what it was, the results' sheet to sign.
    void sharePrintKey(QAction *elsewhere, QTabWidget *tabs);

    bool isExporting() const { return m_export != nullptr; }
    // The sheet half-drawn is given up.
    void cancel();

    // The page's sheet on this printer, off the window's thread.
    void print(const std::shared_ptr<QPrinter> &printer);
    // A printer set up for the sheet: A4 landscape, its title.
    std::shared_ptr<QPrinter> sheetPrinter() const;

signals:
    // What became of it, for the status bar.
    void told(const QString &message);

private:
    void updateActions();
    QString askSavePath(const QString &caption, const QString &extension, const QString &filter);
    void warn(const QString &caption, const QString &text);
    void saveXlsx();
    void saveCsv();
    void savePdf();
    void choosePrinter();
    void runExport(const QString &caption, const QString &label, const QString &done,
                   std::function<bool(const std::function<bool(int, int)> &, QString *)> work);

    QWidget *m_window;
    SheetPage *m_page;
    BackgroundExport *m_export = nullptr;
    QAction *m_xlsx = nullptr;
    QAction *m_csv = nullptr;
    QAction *m_pdf = nullptr;
    QAction *m_print = nullptr;
};
