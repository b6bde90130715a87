// The test window: one test run of six questions.
#pragma once

#include "teststate.h"

#include "forms/controls.h"
#include "forms/tform.h"

#include <QTimer>

#include <functional>

class TForm3 : public forms::TForm
{
    Q_OBJECT
public:
    explicit TForm3(forms::TForm *owner = nullptr);

    forms::TLabel *Label1 = nullptr;
    forms::TLabel *Label2 = nullptr;
    forms::TButton *Button1 = nullptr;
    forms::TButton *Button2 = nullptr;
    forms::TButton *Button3 = nullptr;
    forms::TButton *Button4 = nullptr;
    forms::TLabel *Label3 = nullptr;
    forms::TLabel *Label5 = nullptr;
    forms::TLabel *Label4 = nullptr;
    forms::TLabel *Label6 = nullptr;
    forms::TLabel *Label7 = nullptr;
    forms::TLabel *Label8 = nullptr;
    forms::TLabel *Label9 = nullptr;
    QTimer *Timer1 = nullptr;
    forms::TLabel *Label10 = nullptr;
    forms::TLabel *Label11 = nullptr;
    forms::TLabel *Label12 = nullptr;
    forms::TLabel *Label13 = nullptr;
    forms::TSpeedButton *SpeedButton1 = nullptr;
    forms::TButton *Button5 = nullptr;
    forms::TLabel *Label14 = nullptr;
    forms::TLabel *Label15 = nullptr;

    // What a journal hears of each run (start/journalrecorder). With none,
    // the window behaves as if there were no journal.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void runStarted() = 0; // the work is loaded, no question shown yet
        virtual void questionShown(int question) = 0;
        virtual void answered(const QString &answer, bool right) = 0;
        virtual void timedOut() = 0;
        // The grade is due: showGrade shows it, once the record is safe.
        virtual void runGraded(std::function<void()> showGrade) = 0;
        // The window hid: the run ended here unless its grade was due.
        virtual void windowHidden() = 0;
    };
    Observer *observer = nullptr;

    void setVisible(bool visible) override;

    // Shared steps of the handlers.
    void SwapExitButtons();
    void ShowQuestion();
    void AcceptAnswer(forms::TButton *button);
    void ShowGrade();
    void LoadLabBlock(int labNumber);

public slots:
    void Button1Click() { AcceptAnswer(Button1); }
    void Button2Click() { AcceptAnswer(Button2); }
    void Button3Click() { AcceptAnswer(Button3); }
    void Button4Click() { AcceptAnswer(Button4); }
    void Timer1Timer();
    void SpeedButton1Click() { Close(); }
    void Button5Click() { Close(); }

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Moves the run on after a question is answered or timed out.
    void nextQuestionOrGrade();

    // With an observer: the grade waits for it. Runs are counted, so that a
    // grade never lands on a later run.
    bool m_gradeDue = false;
    bool m_gradeShown = false;
    int m_run = 0;
};
