// An export that runs on a thread of its own: a year's sheet takes seconds,
// and the window answers meanwhile. A progress dialog shows the steps done
// and stops the work on «Отмена»; a file stopped half-way is not left.
#pragma once

#include "journalview/view.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

class QProgressDialog;
class QTimer;
class QWidget;

class BackgroundExport : public QObject
{
    Q_OBJECT

public:
    // Runs on the thread: only what it was given, no widget, no pixmap.
    using Work = std::function<bool(const journalview::Progress &progress, QString *error)>;

    BackgroundExport(QWidget *window, const QString &title, const QString &label, Work work);
    // Stops the work and waits for it: a step is a few rows.
    ~BackgroundExport() override;

    void start();
    void cancel();
    QProgressDialog *dialog() const { return m_dialog; }

signals:
    // Not ok: stopped by the teacher, or failed with the error.
    void finished(bool ok, bool stopped, const QString &error);

private:
    struct State;

    void showProgress();
    void done();

    std::shared_ptr<State> m_state;
    Work m_work;
    std::thread m_thread;
    QProgressDialog *m_dialog = nullptr;
    QTimer *m_progress = nullptr;
};
