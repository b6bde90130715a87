/*
 * Turns the sheet the page shows into a CSV, XLSX or PDF file, or a print job, from four menu
 * actions that are enabled only while there is a sheet. The saving handlers ask for a path, and an
 * empty answer ends them quietly. CSV and XLSX are written on the spot; PDF and printing go
 * through runExport, which holds the one running job in m_export, and neither starts while that is
 * set. Success and a stopped job are told by signal, failures in a message box. addTo must come
 * before sharePrintKey, which uses the print action made there.
 */
#include "sheetactions.h"

#include "backgroundexport.h"
#include "journalview/sheetview.h"
#include "journalview/sheetxlsx.h"
#include "sheetpage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTabWidget>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A group's name as a file's: a dean's office may write «ИБ-21/1».
QString fileNameOf(const QString &group)
{
    // Whatever is not a letter, digit, hyphen or underscore becomes an underscore, so «ИБ-21/1»
    // gives «ИБ-21_1» and no slash is left to be taken for a folder. Letters of any alphabet stay.
    QString name;
    for (const QChar c : group) {
        name += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
    }
    // The cut limits the group's part alone: the prefix and the extension are added afterwards, so
    // the extension is never lost to a long name.
    return name.left(60);
}

QString savedText(const QString &path)
{
    return QStringLiteral("Сохранено: %1").arg(native(path));
}

} // namespace

SheetActions::SheetActions(QWidget *window, SheetPage *page)
    : QObject(window), m_window(window), m_page(page)
{
    connect(m_page, &SheetPage::sheetChanged, this, &SheetActions::updateActions);
}

void SheetActions::addTo(QMenu *menu)
{
    m_xlsx = menu->addAction(QStringLiteral("Ведомость для &деканата (XLSX)…"), this,
                             &SheetActions::saveXlsx);
    m_xlsx->setObjectName(QStringLiteral("saveSheetXlsx"));
    m_csv = menu->addAction(QStringLiteral("Ведо&мость (CSV)…"), this, &SheetActions::saveCsv);
    m_csv->setObjectName(QStringLiteral("saveSheetCsv"));
    m_pdf = menu->addAction(QStringLiteral("Ведомость для подпис&и (PDF)…"), this,
                            &SheetActions::savePdf);
    m_pdf->setObjectName(QStringLiteral("saveSheetPdf"));
    m_print
        = menu->addAction(QStringLiteral("Печ&ать ведомости…"), this, &SheetActions::choosePrinter);
    m_print->setObjectName(QStringLiteral("printSheet"));
    if (!journalview::canWriteXlsx()) {
        m_xlsx->setToolTip(QStringLiteral("Эта сборка программы не записывает книги XLSX"));
    }
    // The page may already hold a sheet by now, and its signal would not come again for it.
    updateActions();
}

// Hands the standard print key to the sheet's action while its page is the current tab, and to the
// other action otherwise. The other action is kept as a bare pointer, so it must live as long as
// the tabs can change.
void SheetActions::sharePrintKey(QAction *elsewhere, QTabWidget *tabs)
{
    // Both at once would make the key ambiguous, and neither would run.
    const auto follow = [this, elsewhere, tabs] {
        const bool here = tabs->currentWidget() == m_page;
        m_print->setShortcut(here ? QKeySequence(QKeySequence::Print) : QKeySequence());
        elsewhere->setShortcut(here ? QKeySequence() : QKeySequence(QKeySequence::Print));
    };
    connect(tabs, &QTabWidget::currentChanged, this, follow);
    // currentChanged tells only of later changes; the tab open now is settled by hand.
    follow();
}

void SheetActions::updateActions()
{
    // The page's signal is connected in the constructor, before the menu exists. The print action
    // is the last one addTo makes, so once it is set the other three are too.
    if (!m_print) {
        return;
    }
    const bool sheet = m_page->hasSheet();
    m_xlsx->setEnabled(sheet && journalview::canWriteXlsx());
    // A running export does not grey these out; savePdf, choosePrinter and print check for it
    // themselves.
    for (QAction *action : {m_csv, m_pdf, m_print}) {
        action->setEnabled(sheet);
    }
}

void SheetActions::cancel()
{
    // m_export is not cleared here: runExport's finished handler does that, and isExporting()
    // holds until then.
    if (m_export) {
        m_export->cancel();
    }
}

QString SheetActions::askSavePath(const QString &caption, const QString &extension,
                                  const QString &filter)
{
    // For group «ИБ-21/1» and "csv" the dialog offers «ведомость-ИБ-21_1.csv» in the home folder.
    // Cancelling it returns an empty string.
    const QString suggested = QStringLiteral("ведомость-%1.%2")
                                  .arg(fileNameOf(m_page->sheet().options.group), extension);
    return QFileDialog::getSaveFileName(m_window, caption, QDir::home().filePath(suggested),
                                        filter);
}

void SheetActions::warn(const QString &caption, const QString &text)
{
    // A path or a reason, never taken for HTML.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SheetActions::saveCsv()
{
    if (!m_page->hasSheet()) {
        return;
    }
    const QString caption = QStringLiteral("Ведомость для таблицы");
    const QString path
        = askSavePath(caption, QStringLiteral("csv"), QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    const QByteArray bytes = journalview::sheetCsv(m_page->sheet());
    // QSaveFile writes beside the target and replaces it only on commit, so a failed or short
    // write leaves an earlier sheet of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Both values go into one arg call: with two chained calls, a path containing «%2» would
        // swallow the reason.
        warn(caption,
             QStringLiteral("Не удалось записать %1: %2").arg(native(path), file.errorString()));
        return;
    }
    emit told(savedText(path));
}

// A group's workbook is written in a few milliseconds: here, and not on a
// thread, where libxlsxwriter's C numbers would change the locale under the
// window's feet.
void SheetActions::saveXlsx()
{
    if (!m_page->hasSheet() || !journalview::canWriteXlsx()) {
        return;
    }
    const QString caption = QStringLiteral("Ведомость для деканата");
    const QString path
        = askSavePath(caption, QStringLiteral("xlsx"), QStringLiteral("Книга Excel (*.xlsx)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = journalview::sheetXlsx(
        path, m_page->sheet(), m_page->results()->directory().roster(), m_page->heading(), &error);
    // Restored before the outcome is told, or the warning box would open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (written) {
        emit told(savedText(path));
    } else {
        warn(caption, error);
    }
}

// The caller makes sure that no export is running, since m_export is overwritten here. The work
// returns true on success, or false with its reason in the string; it must not touch the page or
// other widgets, being run off the window's thread.
void SheetActions::runExport(
    const QString &caption, const QString &label, const QString &done,
    std::function<bool(const std::function<bool(int, int)> &, QString *)> work)
{
    m_export = new BackgroundExport(m_window, caption, label, std::move(work));
    connect(m_export, &BackgroundExport::finished, this,
            [this, caption, done](bool ok, bool stopped, const QString &error) {
                // Deleted later because the object is still emitting the signal handled here. The
                // pointer is cleared first, so that whoever hears told(), or acts while the
                // warning box is open, finds no export running.
                m_export->deleteLater();
                m_export = nullptr;
                if (ok) {
                    emit told(done);
                } else if (stopped) {
                    emit told(QStringLiteral("%1: остановлено").arg(caption));
                } else {
                    warn(caption, error);
                }
            });
    // Started only after the connection is made, so that a quick finish is not missed.
    m_export->start();
}

void SheetActions::savePdf()
{
    if (!m_page->hasSheet() || m_export) {
        return;
    }
    const QString caption = QStringLiteral("Ведомость для подписи");
    const QString path = askSavePath(caption, QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    // Copies for the work to capture: the page may show another sheet while the thread is drawing
    // this one.
    const journal::Sheet sheet = m_page->sheet();
    const journalview::SheetHeading heading = m_page->heading();
    runExport(caption, QStringLiteral("Сохраняется ведомость группы %1").arg(sheet.options.group),
              savedText(path),
              [path, sheet, heading](const journalview::Progress &progress, QString *error) {
                  QString why;
                  if (journalview::sheetPdf(path, sheet, heading, &why, progress)) {
                      return true;
                  }
                  *error = QStringLiteral("Не удалось записать %1.\n\n%2").arg(native(path), why);
                  return false;
              });
}

// Shared, because the print job outlives choosePrinter and std::function takes only work that can
// be copied, which a unique_ptr inside it would prevent.
std::shared_ptr<QPrinter> SheetActions::sheetPrinter() const
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(journalview::sheetPageLayout());
    printer->setDocName(QStringLiteral("Ведомость %1").arg(m_page->sheet().options.group));
    printer->setCreator(QStringLiteral("Тамвирон, журнал"));
    return printer;
}

void SheetActions::choosePrinter()
{
    if (!m_page->hasSheet() || m_export) {
        return;
    }
    const std::shared_ptr<QPrinter> printer = sheetPrinter();
    // The dialog writes the teacher's choices into this same printer, which then goes to print().
    QPrintDialog dialog(printer.get(), m_window);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(QStringLiteral("Печать ведомости"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    print(printer);
}

// Qt paints on a printer from any thread; the printer is the thread's until
// the job is done.
void SheetActions::print(const std::shared_ptr<QPrinter> &printer)
{
    // Checked again after choosePrinter: this method is public, and the print dialog ran an event
    // loop in between.
    if (!m_page->hasSheet() || m_export) {
        return;
    }
    const QString caption = QStringLiteral("Печать ведомости");
    const journal::Sheet sheet = m_page->sheet();
    const journalview::SheetHeading heading = m_page->heading();
    // Printing to a file leaves a file name in the printer, and the message then names that file.
    // It is read here, before the printer passes to the thread.
    const QString where = printer->outputFileName().isEmpty()
        ? QStringLiteral("Ведомость отправлена на принтер %1").arg(printer->printerName())
        : savedText(printer->outputFileName());
    runExport(
        caption, QStringLiteral("Печатается ведомость группы %1").arg(sheet.options.group), where,
        [printer, sheet, heading](const journalview::Progress &progress, QString *error) {
            QPainter painter;
            if (!painter.begin(printer.get())) {
                *error = QStringLiteral("Принтер %1 не начал печать.").arg(printer->printerName());
                return false;
            }
            if (!journalview::drawSheet(*printer, painter, sheet, heading, progress)) {
                // Not every printer takes back what it was sent: a job
                // half-sent to CUPS prints its pages.
                printer->abort();
                // Ended after the abort: ending first would close the job as a complete one.
                painter.end();
                *error = QStringLiteral("Печать остановлена.");
                return false;
            }
            // Ended explicitly, as the destructor would drop the result; the printer's state is
            // read only once the job has been closed.
            if (!painter.end() || printer->printerState() == QPrinter::Error) {
                *error
                    = QStringLiteral("Принтер %1 не принял ведомость.").arg(printer->printerName());
                return false;
            }
            return true;
        });
}
