/*
 * Runs a given export on its own thread while the window's thread shows progress. The worker
 * writes its counters into a shared State, a timer polls them every 100 ms, and the cancel flag
 * goes back through the progress callback's result. The end is posted to the window's thread,
 * where done() joins the worker and reports.
 */
#include "backgroundexport.h"

#include <QProgressDialog>
#include <QTimer>

#include <atomic>

// The counters and the flag cross threads while the work runs, hence atomics. The result and the
// error are plain: done() reads them only after the join.
struct BackgroundExport::State
{
    std::atomic<bool> cancel {false};
    std::atomic<int> done {0};
    std::atomic<int> total {0};
    bool ok = false;
    QString error;
};

BackgroundExport::BackgroundExport(QWidget *window, const QString &title, const QString &label,
                                   Work work)
    : QObject(window), m_state(std::make_shared<State>()), m_work(std::move(work))
{
    m_dialog = new QProgressDialog(label, QStringLiteral("Отмена"), 0, 0, window);
    m_dialog->setObjectName(QStringLiteral("exportProgress"));
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // A sheet of a few pages is done before the dialog would flash.
    m_dialog->setMinimumDuration(400);
    connect(m_dialog, &QProgressDialog::canceled, this, &BackgroundExport::cancel);
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, &BackgroundExport::showProgress);
}

BackgroundExport::~BackgroundExport()
{
    // Set before the join, or closing would wait for the whole export. The join must come before
    // the members go, since the worker uses this object and its work.
    m_state->cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    delete m_dialog;
}

void BackgroundExport::start()
{
    m_dialog->setValue(0);
    m_progress->start();
    m_thread = std::thread([this, state = m_state] {
        const journalview::Progress progress = [state](int done, int total) {
            state->done = done;
            state->total = total;
            return !state->cancel;
        };
        state->ok = m_work(progress, &state->error);
        // Dropped if the export is gone by then.
        QMetaObject::invokeMethod(this, &BackgroundExport::done, Qt::QueuedConnection);
    });
}

void BackgroundExport::cancel()
{
    m_state->cancel = true;
    m_dialog->setLabelText(QStringLiteral("Останавливается…"));
}

void BackgroundExport::showProgress()
{
    const int total = m_state->total;
    // Until the first step is reported the range stays 0 to 0, which Qt draws as a busy bar.
    if (total > 0) {
        m_dialog->setMaximum(total);
        m_dialog->setValue(m_state->done);
    }
}

void BackgroundExport::done()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_progress->stop();
    showProgress();
    m_dialog->hide();
    // A cancel that came too late to stop anything still counts as success.
    emit finished(m_state->ok, !m_state->ok && m_state->cancel, m_state->error);
}
