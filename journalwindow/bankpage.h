// «Банк»: the department's bank file edited. Each question's text, answers
// (the right one marked), source; questions added, retired, restored; every
// rule checked as the teacher types by the functions the program checks a
// bank file with at start, and the question drawn by the test window itself.
#pragma once

#include "page.h"

#include "bank/current.h"

#include <QImage>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TForm3;

class BankPage : public JournalPage
{
    Q_OBJECT

public:
    explicit BankPage(QWidget *parent = nullptr);
    ~BankPage() override;

    // The file the configuration names; with none, the compiled bank's texts.
    void setConfiguredFile(const QString &path);
    // False, with the reason on the page, where the file is not a bank.
    bool openFile(const QString &path);
    // Checked, then written whole with the previous file kept beside it as
    // NAME.previous. False where a rule is broken or the file not written.
    // Where the open file was changed or removed behind the page since it
    // was read or last saved (another teacher's window), asked first:
    // false, nothing written, the edits kept, if the teacher does not
    // write over it.
    bool save();
    // Unsaved edits: asks whether to save them; false where the teacher
    // chose to stay with them (or their save failed).
    bool settleEdits();
    bool saveAs(const QString &path);
    // Moodle XML (.xml) or GIFT questions added to the works they name, each
    // as a new question; what does not fit is listed on the page, and
    // returned.
    QStringList importFile(const QString &path);
    // The question of this work with this text chosen, else the number-th
    // asked (from 1); false if none.
    bool showQuestion(int labNumber, const QString &text, int number = 0);

    QString path() const { return m_path; }
    bool isModified() const { return m_modified; }
    // The reason beside the question's text, each answer and the source.
    QString questionFault() const;
    QString answerFault(int answer) const;
    QString sourceFault() const;
    QString statusText() const;
    // The test window's picture of the current question, at 1024×768.
    QImage preview() const { return m_previewImage; }

    static QString previousPath(const QString &path) { return path + QStringLiteral(".previous"); }

signals:
    void saved(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Question
    {
        QString text;
        std::array<QString, 4> answers; // as the teacher sees them
        int right = 0;
        QString source;
        int revision = 1;
        bool retired = false;
        int origin = -1; // its place in the work when read; -1 added
    };
    struct Work
    {
        int labNumber = 0;
        QString title;
        std::vector<Question> questions;
    };

    void load(const QString &id, const std::vector<bank::WorkText> &works);
    void fillTree();
    QString itemText(const Work &work, int question) const;
    // The place (from 1) in the work of its asked-th question asked.
    static int placeAmongAll(const Work &work, int asked);
    void updateItem(int work, int question);
    void currentChanged();
    void showCurrent();
    void edited();
    void rightChosen(int answer, bool checked);
    void check();
    void renderPreview();
    void fitPreview();
    void addQuestion();
    void retireOrRestore();
    void chooseFile();
    void chooseImport();
    void chooseSavePath();
    void setModified(bool modified);
    // Whether the file at path is as the page last saw it, else whether to
    // write over it all the same.
    bool mayWriteOver(const QString &path);
    void say(const QString &text);
    std::vector<bank::WorkText> texts() const;
    bank::QuestionText questionText(const Question &q) const;
    Question *current();
    const Question *current() const;

    QString m_path;
    QString m_id;
    std::vector<bank::WorkText> m_base; // as read or last saved
    // The file at m_path as read or last saved: its bytes' hash, empty where
    // there was none. Bytes, not times: a share's times are too coarse.
    QByteArray m_seen;
    std::vector<Work> m_works;
    int m_work = -1;
    int m_question = -1;
    bool m_filling = false;
    bool m_modified = false;

    std::unique_ptr<QStyle> m_formStyle;
    std::unique_ptr<TForm3> m_form;
    QImage m_previewImage;
    QTimer *m_previewTimer = nullptr;

    QLabel *m_file = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveAs = nullptr;
    QPushButton *m_import = nullptr;
    QPlainTextEdit *m_listed = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_retire = nullptr;
    QLabel *m_workFault = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_textFault = nullptr;
    std::array<QLineEdit *, 4> m_answers {};
    std::array<QCheckBox *, 4> m_rights {};
    std::array<QLabel *, 4> m_answerFaults {};
    QLineEdit *m_source = nullptr;
    QLabel *m_sourceFault = nullptr;
    QLabel *m_register = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_status = nullptr;
};
