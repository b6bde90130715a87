/*
 * Edits a question bank in memory and writes it to a file once it passes the rules. load() fills
 * two copies: m_base as it was read and m_works as it is edited. The tree picks a question by
 * indexes, showCurrent() puts it in the form, edited() and rightChosen() write it back, and
 * check() and renderPreview() show the faults and the picture. On saving, texts() compares both
 * copies to set revisions, and a successful save loads the result as the new base. m_filling keeps
 * the form's own updates from being taken for edits.
 */
#include "bankpage.h"

#include "LRN1/textfit.h"
#include "LRN1/tform3.h"
#include "bank/bankfile.h"
#include "bank/documents.h"
#include "bank/interchange.h"
#include "bank/records.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexes into m_works and into that work's questions, not lab or question numbers. A work's own
// row holds -1 for the question.
constexpr int WorkRole = Qt::UserRole;
constexpr int QuestionRole = Qt::UserRole + 1;
// The lab's screens: the preview is drawn at the size the students see.
constexpr QSize LabScreen {1024, 768};
// Typing redraws the preview once it pauses this long.
constexpr int PreviewDelay = 150;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// A question that keeps every rule, to check one field at a time in: the
// reason a field gets is then its own.
const bank::BankQuestion &sound()
{
    // Needs the compiled bank to have at least one work with one question. Callers copy the result
    // before they put a field to be tested into it.
    return bank::compiled().blocks().front().questions.front();
}

// The question's texts, owned, in the order the file keeps them: the right
// answer first.
struct Owned
{
    std::string text;
    std::array<std::string, 4> answers;
    std::string source;

    bank::BankQuestion view() const
    {
        // Keep this object alive and in place while the result is used. check() therefore fills
        // its whole vector first and takes the views afterwards, when no growth can move the
        // strings.
        bank::BankQuestion q;
        q.text = text;
        for (std::size_t f = 0; f < answers.size(); ++f) {
            q.answers.field[f] = answers[f];
        }
        q.source = source;
        return q;
    }
};

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// What is at path now, to tell a change behind the page: its bytes' hash,
// empty where there is no file, and a mark no hash equals where it is not a
// file that reads.
QByteArray fingerprint(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        // Ten bytes, while a SHA-256 hash has 32, so the two can never be equal.
        return QByteArrayLiteral("unreadable");
    }
    // The same limit as in openFile(), so an unchanged file gives the same hash in both places.
    return hashOf(file.read(bank::BankFileMaxBytes + 1));
}

QLabel *faultLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xa0, 0x10, 0x10));
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Hidden from the start: setFault() shows a label only while it has a reason.
    label->hide();
    return label;
}

} // namespace

// Builds the widgets, then the hidden test window, and loads the compiled bank last. Several
// handlers can fire as soon as they are connected, so the order of these blocks matters.
BankPage::BankPage(QWidget *parent) : JournalPage(QStringLiteral("&Банк"), parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("bankFile"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_file, 1);
    m_open = new QPushButton(QStringLiteral("&Открыть банк…"), this);
    m_open->setObjectName(QStringLiteral("openBank"));
    // Not Alt+С: the menu «Справка» has it.
    m_save = new QPushButton(QStringLiteral("Со&хранить"), this);
    m_save->setObjectName(QStringLiteral("saveBank"));
    m_save->setToolTip(QStringLiteral("Ctrl+S"));
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    // Ctrl+S acts only while the focus is inside this page, leaving the key free on the others.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { save(); });
    m_saveAs = new QPushButton(QStringLiteral("Сохранить &как…"), this);
    m_saveAs->setObjectName(QStringLiteral("saveBankAs"));
    top->addWidget(m_open);
    top->addWidget(m_save);
    top->addWidget(m_saveAs);
    m_import = new QPushButton(QStringLiteral("&Импорт…"), this);
    m_import->setObjectName(QStringLiteral("importQuestions"));
    m_import->setToolTip(QStringLiteral("Добавить вопросы из Moodle XML или GIFT"));
    top->addWidget(m_import);
    connect(m_import, &QPushButton::clicked, this, &BankPage::chooseImport);
    layout->addLayout(top);
    connect(m_open, &QPushButton::clicked, this, &BankPage::chooseFile);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_saveAs, &QPushButton::clicked, this, &BankPage::chooseSavePath);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeLabel = new QLabel(QStringLiteral("&Работы и вопросы:"), left);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("bankTree"));
    m_tree->setAccessibleName(QStringLiteral("Работы и вопросы"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setMinimumWidth(m_tree->fontMetrics().averageCharWidth() * 36);
    treeLabel->setBuddy(m_tree);
    leftLayout->addWidget(treeLabel);
    leftLayout->addWidget(m_tree, 1);
    auto *treeButtons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("&Добавить вопрос"), left);
    m_add->setObjectName(QStringLiteral("addQuestion"));
    m_retire = new QPushButton(QStringLiteral("Сн&ять вопрос"), left);
    m_retire->setObjectName(QStringLiteral("retireQuestion"));
    m_retire->setToolTip(QStringLiteral("Снятый вопрос остаётся в файле, но не задаётся"));
    treeButtons->addWidget(m_add);
    treeButtons->addWidget(m_retire);
    treeButtons->addStretch();
    leftLayout->addLayout(treeButtons);
    m_workFault = faultLabel(left);
    m_workFault->setObjectName(QStringLiteral("workFault"));
    leftLayout->addWidget(m_workFault);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &BankPage::currentChanged);
    connect(m_add, &QPushButton::clicked, this, &BankPage::addQuestion);
    connect(m_retire, &QPushButton::clicked, this, &BankPage::retireOrRestore);

    auto *right = new QWidget(splitter);
    auto *form = new QGridLayout(right);
    form->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    auto *textLabel = new QLabel(QStringLiteral("&Текст вопроса:"), right);
    m_text = new QPlainTextEdit(right);
    m_text->setObjectName(QStringLiteral("questionText"));
    m_text->setAccessibleName(QStringLiteral("Текст вопроса"));
    // Tab leaves the field instead of typing a tab character, so the form can be walked through by
    // keyboard.
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 3 + 12);
    textLabel->setBuddy(m_text);
    form->addWidget(textLabel, row++, 0, 1, 2);
    form->addWidget(m_text, row++, 0, 1, 2);
    m_textFault = faultLabel(right);
    m_textFault->setObjectName(QStringLiteral("questionFault"));
    form->addWidget(m_textFault, row++, 0, 1, 2);
    for (int a = 0; a < 4; ++a) {
        const auto i = static_cast<std::size_t>(a);
        auto *label = new QLabel(QStringLiteral("Ответ &%1:").arg(a + 1), right);
        m_answers[i] = new QLineEdit(right);
        m_answers[i]->setObjectName(QStringLiteral("answer%1").arg(a + 1));
        m_answers[i]->setAccessibleName(QStringLiteral("Ответ %1").arg(a + 1));
        label->setBuddy(m_answers[i]);
        m_rights[i] = new QCheckBox(QStringLiteral("верный"), right);
        m_rights[i]->setObjectName(QStringLiteral("right%1").arg(a + 1));
        m_rights[i]->setAccessibleName(QStringLiteral("Ответ %1 верный").arg(a + 1));
        auto *line = new QHBoxLayout;
        line->addWidget(m_answers[i], 1);
        line->addWidget(m_rights[i]);
        form->addWidget(label, row, 0);
        form->addLayout(line, row++, 1);
        m_answerFaults[i] = faultLabel(right);
        m_answerFaults[i]->setObjectName(QStringLiteral("answerFault%1").arg(a + 1));
        form->addWidget(m_answerFaults[i], row++, 1);
        // This signal comes from typing only, not from setText(), unlike the text box's signal
        // connected below, which needs the m_filling guard.
        connect(m_answers[i], &QLineEdit::textEdited, this, &BankPage::edited);
        connect(m_rights[i], &QCheckBox::toggled, this,
                [this, a](bool checked) { rightChosen(a, checked); });
    }
    auto *sourceLabel = new QLabel(QStringLiteral("&Источник:"), right);
    m_source = new QLineEdit(right);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setAccessibleName(QStringLiteral("Источник"));
    sourceLabel->setBuddy(m_source);
    form->addWidget(sourceLabel, row, 0);
    form->addWidget(m_source, row++, 1);
    m_sourceFault = faultLabel(right);
    m_sourceFault->setObjectName(QStringLiteral("sourceFault"));
    form->addWidget(m_sourceFault, row++, 1);
    m_register = new QLabel(right);
    m_register->setObjectName(QStringLiteral("register"));
    m_register->setWordWrap(true);
    m_register->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    form->addWidget(m_register, row++, 1);
    connect(m_text, &QPlainTextEdit::textChanged, this, &BankPage::edited);
    connect(m_source, &QLineEdit::textEdited, this, &BankPage::edited);

    auto *previewLabel
        = new QLabel(QStringLiteral("Так вопрос видит студент (экран 1024×768):"), right);
    m_preview = new QLabel(right);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAccessibleName(QStringLiteral("Вопрос в окне теста"));
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setMinimumSize(LabScreen / 4);
    // Without this the label would ask for its pixmap's size, and the page could grow with the
    // picture but not shrink again.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_preview->installEventFilter(this);
    m_text->installEventFilter(this);
    form->addWidget(previewLabel, row++, 0, 1, 2);
    form->addWidget(m_preview, row++, 0, 1, 2);
    // The preview's row takes the spare height; the row counter has already moved past it.
    form->setRowStretch(row - 1, 1);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("bankStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_status->setAccessibleName(QStringLiteral("Состояние банка"));
    layout->addWidget(m_status);
    m_listed = new QPlainTextEdit(this);
    m_listed->setObjectName(QStringLiteral("importListed"));
    m_listed->setAccessibleName(QStringLiteral("Не взято при импорте"));
    m_listed->setReadOnly(true);
    m_listed->setTabChangesFocus(true);
    m_listed->setFixedHeight(m_listed->fontMetrics().lineSpacing() * 5 + 12);
    m_listed->hide();
    layout->addWidget(m_listed);

    setTabOrder(m_open, m_save);
    setTabOrder(m_save, m_saveAs);
    setTabOrder(m_saveAs, m_import);
    setTabOrder(m_import, m_tree);
    setTabOrder(m_tree, m_add);
    setTabOrder(m_add, m_retire);
    setTabOrder(m_retire, m_text);
    // Each answer is followed by its own mark, then by the next answer, so the last mark leads on
    // to the source.
    QWidget *previous = m_text;
    for (std::size_t i = 0; i < 4; ++i) {
        setTabOrder(previous, m_answers[i]);
        setTabOrder(m_answers[i], m_rights[i]);
        previous = m_rights[i];
    }
    setTabOrder(previous, m_source);
    setTabOrder(m_source, m_listed);

    // The test window itself, never shown: the rules' measures and the
    // preview are its own labels' and buttons'.
    m_form = std::make_unique<TForm3>();
    // The form serves only for measuring and drawing, so its timer must not run on and change it.
    m_form->Timer1->stop();
    // In the look the test window has in the student's program, whatever
    // this window's: a button's room for its caption is the style's.
    m_formStyle.reset(QStyleFactory::create(QStringLiteral("Windows")));
    // The factory gives null where the style is not available; the form then keeps the
    // application's look.
    if (m_formStyle) {
        m_form->setStyle(m_formStyle.get());
        // Qt does not pass a widget's style on to its children, so each gets it separately.
        // setStyle() does not take ownership either: m_formStyle has to keep the style alive.
        for (QWidget *widget : m_form->findChildren<QWidget *>()) {
            widget->setStyle(m_formStyle.get());
        }
    }
    m_previewTimer = new QTimer(this);
    // Each edit starts the timer again, so a run of quick keystrokes ends in one redraw.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelay);
    connect(m_previewTimer, &QTimer::timeout, this, &BankPage::renderPreview);

    // Last, because loading selects a question, which at once measures in m_form and stops
    // m_previewTimer; both must exist by now.
    load(bank::compiled().id(), bank::compiled().works());
}

// Defined here, where TForm3 is a complete type, as destroying m_form needs it.
BankPage::~BankPage() = default;

void BankPage::setConfiguredFile(const QString &path)
{
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        // The department's file to be: «Сохранить» makes it from the compiled bank.
        m_path = path;
        // Empty is also what fingerprint() gives for a missing file. The first save then goes
        // through unasked unless someone has created the file in the meantime.
        m_seen.clear();
        load(bank::compiled().id(), bank::compiled().works());
        say(QStringLiteral("Файла %1 ещё нет: показаны вопросы встроенного банка, «Сохранить» "
                           "запишет их в него.")
                .arg(QDir::toNativeSeparators(path)));
    } else if (!path.isEmpty()) {
        openFile(path);
    } else {
        // The page keeps the compiled bank the constructor loaded, with no path, so a plain save
        // asks for one.
        say(QStringLiteral("В настройке не назван файл банка: показаны вопросы встроенного "
                           "банка. «Сохранить как…» начнёт с них файл."));
    }
}

bool BankPage::openFile(const QString &path)
{
    // Read as the program reads it at start, but a file that breaks a rule
    // is opened all the same: here is where it is put right.
    const QFileInfo info(path);
    QFile file(path);
    QByteArray bytes;
    QString problem;
    if (!info.isFile()) {
        problem = info.exists() ? QStringLiteral("не обычный файл") : QStringLiteral("файла нет");
    } else if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("не читается (%1)").arg(file.errorString());
    } else {
        // One byte past the limit is enough to show that a file is too large, without reading all
        // of it.
        bytes = file.read(bank::BankFileMaxBytes + 1);
    }
    bank::BankReading reading;
    if (problem.isEmpty()) {
        reading = bank::parseBankFile(bytes);
        problem = reading.problem;
    }
    // Nothing of the page has been touched up to here, so a file that cannot be read leaves the
    // open bank and its edits as they were.
    if (!reading.bank) {
        say(QStringLiteral("Файл %1 не открыт: %2.").arg(QDir::toNativeSeparators(path), problem));
        return false;
    }
    // Both are set before load(), which writes the path into the label. The hash is of the bytes
    // just parsed, not of a second reading that could differ.
    m_path = path;
    m_seen = hashOf(bytes);
    load(reading.bank->id(), reading.bank->works());
    const bank::Finding finding = bank::firstFault(*reading.bank);
    say(finding.rule == bank::Rule::none
            ? QStringLiteral("Открыт %1.").arg(QDir::toNativeSeparators(path))
            : QStringLiteral("Открыт %1. Программа его не задаёт, пока не исправлено: %2.")
                  .arg(QDir::toNativeSeparators(path), bank::findingText(finding)));
    return true;
}

void BankPage::load(const QString &id, const std::vector<bank::WorkText> &works)
{
    m_id = id;
    // Kept unedited until the next load, as the measure of what changed. Works and questions stand
    // in the same order as in m_works.
    m_base = works;
    m_works.clear();
    for (const bank::WorkText &work : works) {
        Work edited {work.labNumber, fromUtf8(work.title), {}};
        for (std::size_t q = 0; q < work.questions.size(); ++q) {
            const bank::QuestionText &text = work.questions[q];
            Question question;
            question.text = fromUtf8(text.text);
            for (std::size_t f = 0; f < 4; ++f) {
                question.answers[f] = fromUtf8(text.answers[f]);
            }
            question.source = fromUtf8(text.source);
            question.revision = text.revision;
            question.retired = text.retired;
            // The question's place in m_base. It links the edited question with its first form,
            // however often its text changes.
            question.origin = static_cast<int>(q);
            edited.questions.push_back(std::move(question));
        }
        m_works.push_back(std::move(edited));
    }
    m_file->setText(m_path.isEmpty()
                        ? QStringLiteral("Встроенный банк (файла ещё нет)")
                        : QStringLiteral("Файл: %1").arg(QDir::toNativeSeparators(m_path)));
    setModified(false);
    fillTree();
}

int BankPage::placeAmongAll(const Work &work, int asked)
{
    // Turns a number that counts only asked questions into one that counts all. With the second of
    // three retired, asked 2 skips it and returns 3. Zero, or a number beyond the asked ones,
    // comes back unchanged.
    int counted = 0;
    for (std::size_t q = 0; q < work.questions.size() && asked > 0; ++q) {
        if (!work.questions[q].retired && ++counted == asked) {
            return static_cast<int>(q) + 1;
        }
    }
    return asked;
}

QString BankPage::itemText(const Work &work, int question) const
{
    // A negative question asks for the work's own line, with the number of asked questions and, if
    // there are some, of retired ones.
    if (question < 0) {
        int asked = 0;
        for (const Question &q : work.questions) {
            asked += q.retired ? 0 : 1;
        }
        const int retired = static_cast<int>(work.questions.size()) - asked;
        return QStringLiteral("%1 (вопросов: %2%3)")
            .arg(work.title)
            .arg(asked)
            .arg(retired > 0 ? QStringLiteral(", снято: %1").arg(retired) : QString());
    }
    const Question &q = work.questions[static_cast<std::size_t>(question)];
    // Line breaks and runs of spaces are folded for the row; the question itself keeps them.
    QString text = q.text.simplified();
    if (text.isEmpty()) {
        text = QStringLiteral("(пустой вопрос)");
    }
    // The number counts retired questions too, so retiring one does not renumber those after it.
    // The text goes in together with the mark, so a percent sign in it stays as typed.
    return QStringLiteral("%1.%2 %3%4")
        .arg(work.labNumber)
        .arg(question + 1)
        .arg(q.retired ? QStringLiteral("(снят) ") : QString(), text);
}

void BankPage::fillTree()
{
    // Clearing and filling the tree moves its current item. Without the guard currentChanged()
    // would act on rows that are only half built.
    m_filling = true;
    m_tree->clear();
    for (std::size_t w = 0; w < m_works.size(); ++w) {
        auto *workItem = new QTreeWidgetItem(m_tree, {itemText(m_works[w], -1)});
        workItem->setToolTip(0, workItem->text(0));
        workItem->setData(0, WorkRole, static_cast<int>(w));
        workItem->setData(0, QuestionRole, -1);
        for (std::size_t q = 0; q < m_works[w].questions.size(); ++q) {
            auto *item = new QTreeWidgetItem(workItem, {itemText(m_works[w], static_cast<int>(q))});
            item->setToolTip(0, item->text(0));
            item->setData(0, WorkRole, static_cast<int>(w));
            item->setData(0, QuestionRole, static_cast<int>(q));
        }
    }
    m_filling = false;
    // The old indexes may lie beyond the new lists, so they are dropped before anything can use
    // them.
    m_work = -1;
    m_question = -1;
    if (QTreeWidgetItem *first = m_tree->topLevelItem(0)) {
        first->setExpanded(true);
        // Selecting fires currentChanged(), which sets the indexes from the row. A work without
        // questions is selected itself.
        m_tree->setCurrentItem(first->childCount() > 0 ? first->child(0) : first);
    }
    // Covers a bank with no works, where nothing was selected and the form still has to be
    // emptied.
    showCurrent();
}

void BankPage::updateItem(int work, int question)
{
    QTreeWidgetItem *workItem = m_tree->topLevelItem(work);
    if (!workItem) {
        return;
    }
    const Work &w = m_works[static_cast<std::size_t>(work)];
    workItem->setText(0, itemText(w, -1));
    workItem->setToolTip(0, workItem->text(0));
    // Out of range, -1 included, child() gives null, so only the work's line with its counts is
    // renewed.
    if (QTreeWidgetItem *item = workItem->child(question)) {
        item->setText(0, itemText(w, question));
        item->setToolTip(0, item->text(0));
    }
}

BankPage::Question *BankPage::current()
{
    // Null when a work's row or nothing is selected. The pointer leads into a vector: it must not
    // be kept across an added question or a load.
    if (m_work < 0 || m_question < 0) {
        return nullptr;
    }
    return &m_works[static_cast<std::size_t>(m_work)]
                .questions[static_cast<std::size_t>(m_question)];
}

const BankPage::Question *BankPage::current() const
{
    return const_cast<BankPage *>(this)->current();
}

void BankPage::currentChanged()
{
    // Rows that appear and vanish while fillTree() runs are not the teacher's choice.
    if (m_filling) {
        return;
    }
    QTreeWidgetItem *item = m_tree->currentItem();
    m_work = item ? item->data(0, WorkRole).toInt() : -1;
    m_question = item ? item->data(0, QuestionRole).toInt() : -1;
    showCurrent();
}

void BankPage::showCurrent()
{
    // Setting the text box and the marks emits their change signals. Unguarded, edited() would
    // copy a half-filled form over the question and mark the bank as changed.
    m_filling = true;
    const Question *q = current();
    for (QWidget *field : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_source)}) {
        field->setEnabled(q != nullptr);
    }
    m_text->setPlainText(q ? q->text : QString());
    m_source->setText(q ? q->source : QString());
    // From their starts: a long text otherwise shows its end.
    m_source->setCursorPosition(0);
    for (std::size_t f = 0; f < 4; ++f) {
        m_answers[f]->setEnabled(q != nullptr);
        m_rights[f]->setEnabled(q != nullptr);
        m_answers[f]->setText(q ? q->answers[f] : QString());
        m_answers[f]->setCursorPosition(0);
        m_rights[f]->setChecked(q && q->right == static_cast<int>(f));
    }
    m_retire->setEnabled(q != nullptr);
    m_retire->setText(q && q->retired ? QStringLiteral("Ве&рнуть вопрос")
                                      : QStringLiteral("Сн&ять вопрос"));
    // A work's row is enough to add a question, though not to retire or edit one.
    m_add->setEnabled(m_work >= 0);
    m_filling = false;
    // Run once after the guard is lifted, with all fields in place, instead of once for each field
    // set.
    check();
    renderPreview();
}

void BankPage::edited()
{
    Question *q = current();
    if (m_filling || !q) {
        return;
    }
    // All fields are copied whichever one changed, so one handler serves them all; the right mark
    // has its own.
    q->text = m_text->toPlainText();
    for (std::size_t f = 0; f < 4; ++f) {
        q->answers[f] = m_answers[f]->text();
    }
    q->source = m_source->text();
    // A refusal no longer stands once the text it was about is changed.
    if (m_status->text().startsWith(QStringLiteral("Не сохранено"))) {
        say({});
    }
    setModified(true);
    updateItem(m_work, m_question);
    check();
    m_previewTimer->start();
}

void BankPage::rightChosen(int answer, bool checked)
{
    Question *q = current();
    if (m_filling || !q) {
        return;
    }
    if (!checked) {
        // One answer is always the right one: it is changed by marking another.
        if (q->right == answer) {
            const QSignalBlocker blocker(m_rights[static_cast<std::size_t>(answer)]);
            m_rights[static_cast<std::size_t>(answer)]->setChecked(true);
        }
        return;
    }
    // Makes four check boxes act as one choice. With the second right (1), ticking the fourth
    // stores 3 and clears the others silently. The tree's row does not show the key and needs no
    // update.
    q->right = answer;
    for (int f = 0; f < 4; ++f) {
        if (f != answer) {
            const QSignalBlocker blocker(m_rights[static_cast<std::size_t>(f)]);
            m_rights[static_cast<std::size_t>(f)]->setChecked(false);
        }
    }
    setModified(true);
    check();
    m_previewTimer->start();
}

bank::QuestionText BankPage::questionText(const Question &q) const
{
    bank::QuestionText text;
    text.text = utf8(q.text);
    // The file wants the right answer first; the others follow in the form's order. With the third
    // of A, B, C, D marked, the result is C, A, B, D. check() builds the same order in its shown
    // array, and the two must agree.
    text.answers[0] = utf8(q.answers[static_cast<std::size_t>(q.right)]);
    std::size_t next = 1;
    for (int f = 0; f < 4; ++f) {
        if (f != q.right) {
            text.answers[next++] = utf8(q.answers[static_cast<std::size_t>(f)]);
        }
    }
    text.source = utf8(q.source);
    text.revision = q.revision;
    text.retired = q.retired;
    return text;
}

std::vector<bank::WorkText> BankPage::texts() const
{
    std::vector<bank::WorkText> works;
    for (std::size_t w = 0; w < m_works.size(); ++w) {
        const Work &work = m_works[w];
        bank::WorkText text {work.labNumber, utf8(work.title), {}};
        for (const Question &q : work.questions) {
            bank::QuestionText question = questionText(q);
            if (q.origin >= 0) {
                // A new revision where what is asked changed, not where it
                // was only retired or restored.
                const bank::QuestionText &before
                    = m_base[w].questions[static_cast<std::size_t>(q.origin)];
                // Compared in the file's order, so moving the right mark counts as a change even
                // when no letter was edited. Text typed and then put back does not count.
                const bool changed = before.text != question.text
                    || before.answers != question.answers || before.source != question.source;
                // Counted from the loaded form, so a save raises it by one however many edits went
                // before: revision 2 edited ten times is saved as 3, and the form of revision 2
                // joins the earlier ones.
                question.revision = changed ? before.revision + 1 : before.revision;
                // The form asked before kept with it: records of it still
                // show that text and are graded by that key.
                question.earlier = before.earlier;
                if (changed) {
                    question.earlier.push_back(
                        {before.revision, before.text, before.answers, before.source});
                }
                // Past what a file may keep, the oldest goes: its records are
                // then taken as written.
                if (question.earlier.size() > std::size_t(bank::BankFileMaxEarlier)) {
                    question.earlier.erase(question.earlier.begin());
                }
            } else {
                // A question not in the loaded bank starts its own count and has no earlier forms.
                question.revision = 1;
            }
            text.questions.push_back(std::move(question));
        }
        works.push_back(std::move(text));
    }
    return works;
}

namespace {

// Shown only with a reason: the form keeps its room for the preview.
void setFault(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QString faultOf(bank::Rule rule)
{
    return rule == bank::Rule::none ? QString() : bank::ruleText(rule);
}

} // namespace

void BankPage::check()
{
    // Every reason is cleared first, so the early returns below leave none from the question shown
    // before.
    setFault(m_textFault, {});
    setFault(m_sourceFault, {});
    m_register->clear();
    for (QLabel *label : m_answerFaults) {
        setFault(label, {});
    }
    setFault(m_workFault, {});
    if (m_work < 0) {
        return;
    }
    const Work &work = m_works[static_cast<std::size_t>(m_work)];
    // The work as the rules see it: the questions asked.
    std::vector<Owned> owned;
    for (const Question &q : work.questions) {
        // Retired questions are not asked, so a fault in one does not hold up the work.
        if (!q.retired) {
            const bank::QuestionText text = questionText(q);
            owned.push_back({text.text, text.answers, text.source});
        }
    }
    std::vector<bank::BankQuestion> asked;
    for (const Owned &o : owned) {
        asked.push_back(o.view());
    }
    const std::string title = utf8(work.title);
    const bank::LabBlock block {work.labNumber, title, asked};
    bank::Finding workFinding = bank::firstFault(block, bank::CitedDocuments);
    // The rules number only the questions they were given; the teacher counts the rows of the
    // tree, retired ones among them.
    workFinding.question = placeAmongAll(work, workFinding.question);
    if (workFinding.rule != bank::Rule::none) {
        setFault(m_workFault,
                 QStringLiteral("Работа не задаётся: %1.").arg(bank::findingText(workFinding)));
    }

    // With a work's row selected, the fault of the work is shown all the same and the field checks
    // are skipped.
    const Question *q = current();
    if (!q) {
        return;
    }
    const bank::QuestionText text = questionText(*q);
    const Owned mine {text.text, text.answers, text.source};
    const bank::BankQuestion real = mine.view();

    // Each field in a question sound but for it.
    bank::BankQuestion one = sound();
    one.text = real.text;
    const bank::Rule textRule = bank::questionFault(one, bank::CitedDocuments);
    QString textFault = faultOf(textRule);
    // How far off, where it is a matter of length.
    if (textRule == bank::Rule::questionTooShort || textRule == bank::Rule::questionTooLong) {
        // The current length is added so that the teacher sees how much to cut or to write.
        textFault += QStringLiteral(" (сейчас %1)").arg(q->text.size());
    }

    one = sound();
    one.answers.field[0] = real.answers.field[0];
    // The wrong answers are judged beside the real right one only if that one passes alone;
    // otherwise its fault would be repeated under each of them.
    const bool rightSound = bank::questionFault(one, bank::CitedDocuments) == bank::Rule::none;
    std::array<QString, 4> answerFaults;
    // The file's order: the right one, then the others as the teacher sees them.
    std::array<int, 4> shown {};
    // From the file's order back to the form's: with the third answer right it holds 2, 0, 1, 3.
    // Reasons found by file position are put under the proper field through it.
    shown[0] = q->right;
    for (int f = 0, next = 1; f < 4; ++f) {
        if (f != q->right) {
            shown[static_cast<std::size_t>(next++)] = f;
        }
    }
    // Judges whatever the shared question holds at that moment, so it must be filled before each
    // call; the argument only says which answer's length to quote.
    const auto answerFault = [&](int at) {
        const bank::Rule rule = bank::questionFault(one, bank::CitedDocuments);
        return rule == bank::Rule::answerTooLong ? faultOf(rule)
                + QStringLiteral(" (сейчас %1)")
                      .arg(q->answers[static_cast<std::size_t>(at)].size())
                                                 : faultOf(rule);
    };
    answerFaults[static_cast<std::size_t>(q->right)] = answerFault(q->right);
    for (std::size_t f = 1; f < 4; ++f) {
        one = sound();
        if (rightSound) {
            one.answers.field[0] = real.answers.field[0];
        }
        // Each wrong answer is tried in the same place, next to the right one. The wrong answers
        // meet each other only in the check of the whole work above.
        one.answers.field[1] = real.answers.field[f];
        answerFaults[static_cast<std::size_t>(shown[f])] = answerFault(shown[f]);
    }

    one = sound();
    one.source = real.source;
    const QString sourceFault = faultOf(bank::questionFault(one, bank::CitedDocuments));

    // Whether the letters fit, measured in the test window.
    const bank::LabBlock alone {work.labNumber, title, std::span(&real, 1)};
    const TextFit fit = firstUnfitText(*m_form, alone);
    if (fit.finding.rule != bank::Rule::none) {
        const QString why = QStringLiteral("%1 (нужно %2 точек, есть %3)")
                                .arg(bank::ruleText(fit.finding.rule))
                                .arg(fit.needed)
                                .arg(fit.room);
        // A negative field means the question's text; from 0 up it is an answer in the file's
        // order. A reason from the rules is kept in preference to one about width.
        if (fit.field < 0) {
            if (textFault.isEmpty()) {
                textFault = why;
            }
        } else {
            QString &answer = answerFaults[static_cast<std::size_t>(
                shown[static_cast<std::size_t>(fit.field)])];
            if (answer.isEmpty()) {
                answer = why;
            }
        }
    }
    setFault(m_textFault, textFault);
    for (std::size_t f = 0; f < 4; ++f) {
        setFault(m_answerFaults[f], answerFaults[f]);
        // Orca reads the reason with the field.
        m_answers[f]->setAccessibleDescription(answerFaults[f]);
    }
    m_text->setAccessibleDescription(textFault);
    setFault(m_sourceFault, sourceFault);
    m_source->setAccessibleDescription(sourceFault);

    // The register's entries the source cites.
    QStringList entries;
    bank::forEachCitation(real.source, [&](bank::Text citation) {
        const int place = bank::citedDocument(citation, bank::CitedDocuments);
        // A citation the register does not have adds no entry here.
        if (place >= 0) {
            const bank::CitedDocument &d = bank::CitedDocuments[static_cast<std::size_t>(place)];
            QString entry = bank::toQString(d.citedAs());
            if (!d.number.empty()) {
                entry += QStringLiteral(" «%1»").arg(bank::toQString(d.title));
            }
            // Withdrawn is asked first, so such a document is not also given a last day.
            if (d.status == bank::DocumentStatus::withdrawn) {
                entry += QStringLiteral(" — отменён");
            } else if (d.validUntil.isSet()) {
                // Day and month are padded to two digits: 5 March reads 05.03.
                entry += QStringLiteral(" — действует до %1.%2.%3")
                             .arg(d.validUntil.day, 2, 10, QLatin1Char('0'))
                             .arg(d.validUntil.month, 2, 10, QLatin1Char('0'))
                             .arg(d.validUntil.year);
            }
            entries << entry;
        }
    });
    if (!entries.isEmpty()) {
        m_register->setText(
            QStringLiteral("По перечню: %1").arg(entries.join(QStringLiteral("; "))));
    }
}

void BankPage::renderPreview()
{
    // A choice in the tree draws at once; the stop keeps a redraw still pending from an earlier
    // edit from doing it again.
    m_previewTimer->stop();
    const Question *q = current();
    if (!q) {
        m_previewImage = {};
        m_preview->clear();
        return;
    }
    TForm3 &form = *m_form;
    // Set on each drawing, so the picture has the lab's size whatever the preview's room is.
    form.resize(LabScreen);
    const Work &work = m_works[static_cast<std::size_t>(m_work)];
    form.Label1->setCaption(work.title);
    form.Label4->setCaption(q->text);
    // The order the window shows when its shuffle starts at the right one.
    const bank::QuestionText text = questionText(*q);
    forms::TButton *buttons[] = {form.Button1, form.Button2, form.Button3, form.Button4};
    for (std::size_t f = 0; f < 4; ++f) {
        buttons[f]->setCaption(fromUtf8(text.answers[f]));
    }
    form.Label5->setCaption(QStringLiteral("6"));
    form.Label6->setCaption(QStringLiteral("0"));
    form.Label7->setCaption(QStringLiteral("0"));
    form.Label10->setCaption(QString());
    form.Label11->setCaption(QStringLiteral("0"));
    form.SpeedButton1->setVisible(true);
    form.Button5->setVisible(false);
    // grab() draws a widget that was never shown. The full-size image is kept for fitPreview() to
    // scale from.
    m_previewImage = form.grab().toImage();
    // What the picture shows, for a screen reader.
    QStringList described {q->text};
    // Read back from the buttons, so the description names the answers in the order drawn, the
    // right one first.
    for (forms::TButton *button : buttons) {
        described << button->caption();
    }
    m_preview->setAccessibleDescription(described.join(QStringLiteral("; ")));
    fitPreview();
}

void BankPage::fitPreview()
{
    if (m_previewImage.isNull()) {
        m_preview->clear();
        return;
    }
    // Never larger than the students see it.
    const QSize room = m_preview->size().boundedTo(LabScreen);
    if (room.isEmpty()) {
        return;
    }
    // Scaled from the kept image, not from the last pixmap, so repeated resizing does not blur it
    // further.
    m_preview->setPixmap(QPixmap::fromImage(
        m_previewImage.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void BankPage::showEvent(QShowEvent *event)
{
    JournalPage::showEvent(event);
    // Come to by its tab: the list first, as a screen reader's user expects.
    QWidget *focus = QApplication::focusWidget();
    // A focus already within the page stays where it is, so coming back to the page does not take
    // the teacher out of a field.
    if (!focus || !isAncestorOf(focus)) {
        m_tree->setFocus(Qt::OtherFocusReason);
    }
}

bool BankPage::eventFilter(QObject *watched, QEvent *event)
{
    // The preview's room changes with the window and the split.
    if (watched == m_preview && event->type() == QEvent::Resize) {
        fitPreview();
    }
    // A question is one paragraph: the test window has no line breaks.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // True swallows the key. The resize above is only noticed and goes on to the label as
            // usual.
            return true;
        }
    }
    return JournalPage::eventFilter(watched, event);
}

void BankPage::addQuestion()
{
    if (m_work < 0) {
        return;
    }
    Work &work = m_works[static_cast<std::size_t>(m_work)];
    // Appended last in the vector and, below, in the tree, so that row and index stay equal.
    work.questions.push_back({});
    const int at = static_cast<int>(work.questions.size()) - 1;
    QTreeWidgetItem *workItem = m_tree->topLevelItem(m_work);
    auto *item = new QTreeWidgetItem(workItem, {itemText(work, at)});
    // The roles come before the row is made current: currentChanged() reads them to find the
    // question.
    item->setData(0, WorkRole, m_work);
    item->setData(0, QuestionRole, at);
    // The new row has its text already; this renews the count on the work's row.
    updateItem(m_work, at);
    workItem->setExpanded(true);
    setModified(true);
    m_tree->setCurrentItem(item);
    m_text->setFocus();
}

void BankPage::retireOrRestore()
{
    Question *q = current();
    if (!q) {
        return;
    }
    // The question stays in its place, so the numbers after it hold. Retiring alone does not raise
    // the revision, as texts() compares only the wording, the answers and the source.
    q->retired = !q->retired;
    setModified(true);
    updateItem(m_work, m_question);
    showCurrent();
    say(q->retired
            ? QStringLiteral("Вопрос %1.%2 снят: он останется в файле, но задаваться не будет.")
                  .arg(m_works[static_cast<std::size_t>(m_work)].labNumber)
                  .arg(m_question + 1)
            : QStringLiteral("Вопрос %1.%2 возвращён.")
                  .arg(m_works[static_cast<std::size_t>(m_work)].labNumber)
                  .arg(m_question + 1));
}

bool BankPage::save()
{
    if (m_path.isEmpty()) {
        chooseSavePath();
        // The dialog returns nothing, so success is read from the page: a save clears the mark and
        // sets the path. A cancelled dialog leaves the path empty and gives false.
        return !m_modified && !m_path.isEmpty();
    }
    return saveAs(m_path);
}

bool BankPage::saveAs(const QString &path)
{
    // Rules, fit, consent to overwrite, the copy of the old file and the writing follow in this
    // order, each ending the save on failure. The page's path, hash and base change only after the
    // file is written.
    const std::vector<bank::WorkText> works = texts();
    const std::shared_ptr<const bank::Bank> bank = bank::Bank::make(m_id, works);
    bank::Finding finding = bank::firstFault(*bank);
    // Measured only when the rules pass, so the first reason named is a broken rule, if there is
    // one.
    if (finding.rule == bank::Rule::none) {
        finding = firstUnfitText(*m_form, *bank, &bank::compiled()).finding;
    }
    if (finding.rule != bank::Rule::none) {
        // Named and chosen by its place in the list, retired ones counted.
        for (std::size_t w = 0; w < m_works.size(); ++w) {
            if (m_works[w].labNumber == finding.work && finding.question > 0) {
                finding.question = placeAmongAll(m_works[w], finding.question);
                if (QTreeWidgetItem *item = m_tree->topLevelItem(static_cast<int>(w))) {
                    // The numbers start from 1, the tree's rows from 0.
                    m_tree->setCurrentItem(item->child(finding.question - 1));
                }
                break;
            }
        }
        say(QStringLiteral("Не сохранено: %1.").arg(bank::findingText(finding)));
        return false;
    }
    if (!mayWriteOver(path)) {
        return false;
    }
    // The file as it was, beside it, written whole before the new one.
    if (QFileInfo(path).isFile()) {
        QFile old(path);
        QSaveFile previous(previousPath(path));
        QByteArray bytes;
        if (old.open(QIODevice::ReadOnly)) {
            bytes = old.readAll();
        }
        // QSaveFile puts its file in place only on commit, so a copy that fails midway leaves the
        // former one whole. Without a full copy the bank itself is not touched.
        if (!old.isOpen() || !previous.open(QIODevice::WriteOnly)
            || previous.write(bytes) != bytes.size() || !previous.commit()) {
            say(QStringLiteral("Не сохранено: прежний файл не удалось оставить как %1 (%2).")
                    .arg(QDir::toNativeSeparators(previousPath(path)),
                         old.isOpen() ? previous.errorString() : old.errorString()));
            return false;
        }
    }
    QString error;
    if (!bank::saveBankFile(*bank, path, &error)) {
        say(QStringLiteral("Не сохранено в %1: %2. Файл остался прежним.")
                .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    // Counted before load(), which replaces the base compared with. A question both reworded and
    // retired is counted in both figures; a new one only among the changed.
    int changed = 0;
    int retired = 0; // or restored
    for (std::size_t w = 0; w < works.size(); ++w) {
        for (std::size_t q = 0; q < works[w].questions.size(); ++q) {
            const int origin = m_works[w].questions[q].origin;
            const bank::QuestionText *before
                = origin < 0 ? nullptr : &m_base[w].questions[static_cast<std::size_t>(origin)];
            changed += !before || works[w].questions[q].revision != before->revision ? 1 : 0;
            retired += before && works[w].questions[q].retired != before->retired ? 1 : 0;
        }
    }
    // Remembered because load() selects the first question again.
    const int work = m_work;
    const int question = m_question;
    m_path = path;
    // Must be the hash of the bytes that were written, or the next save would ask about a change
    // nobody made.
    m_seen = hashOf(bank::bankFileJson(*bank));
    // The saved texts become the new base, so the next save raises a revision only for edits made
    // after this one.
    load(m_id, works);
    if (QTreeWidgetItem *item = m_tree->topLevelItem(work)) {
        m_tree->setCurrentItem(question >= 0 ? item->child(question) : item);
    }
    say(QStringLiteral("Сохранено в %1: новых и изменённых вопросов %2%3; прежний файл — %4.")
            .arg(QDir::toNativeSeparators(path))
            .arg(changed)
            .arg(retired > 0 ? QStringLiteral(", снятых и возвращённых %1").arg(retired)
                             : QString())
            .arg(QDir::toNativeSeparators(previousPath(path))));
    emit saved(path);
    return true;
}

bool BankPage::mayWriteOver(const QString &path)
{
    // Another file than the one open: the save dialog has asked of it.
    if (m_path.isEmpty()
        || QFileInfo(path).absoluteFilePath() != QFileInfo(m_path).absoluteFilePath()) {
        return true;
    }
    // A save from elsewhere can still land between this look and the new
    // file's rename: a moment's race, where without the look it was the
    // whole of an editing session.
    const QByteArray now = fingerprint(path);
    // Equal also when both are empty: the file was missing before and is missing still, and
    // nothing can be lost.
    if (now == m_seen) {
        return true;
    }
    const QString file = QDir::toNativeSeparators(path);
    const bool removed = now.isEmpty();
    QString what;
    if (removed) {
        what = QStringLiteral(
            "Файл банка %1 удалён с тех пор, как открыт или сохранён здесь (другим "
            "преподавателем или программой).");
    } else if (m_seen.isEmpty()) {
        // There was no file when the page took its bank, and now there is one.
        what = QStringLiteral("Файл банка %1 создан с тех пор, как открыта эта страница (другим "
                              "преподавателем или программой).");
    } else {
        what = QStringLiteral(
            "Файл банка %1 изменён с тех пор, как открыт или сохранён здесь (другим "
            "преподавателем или программой).");
    }
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Сохранение банка"), what.arg(file),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    ask.setInformativeText(
        removed ? QStringLiteral("Сохранить — записать его снова, с правкой этой страницы; "
                                 "отменить — ничего не записывать.")
                : QStringLiteral("Сохранить поверх — его изменения пропадут из банка (сам файл "
                                 "останется как %1); отменить — ничего не записывать, чтобы "
                                 "открыть его заново и повторить правку.")
                      .arg(QDir::toNativeSeparators(previousPath(path))));
    ask.button(QMessageBox::Save)
        ->setText(removed ? QStringLiteral("&Сохранить") : QStringLiteral("Сохранить &поверх"));
    ask.button(QMessageBox::Cancel)->setText(QStringLiteral("&Отменить"));
    // Enter pressed in haste writes nothing.
    ask.setDefaultButton(QMessageBox::Cancel);
    if (ask.exec() == QMessageBox::Save) {
        return true;
    }
    // Begins with the words edited() looks for, so the message goes away with the next edit.
    say(QStringLiteral("Не сохранено: файл %1 %2 с тех пор, как открыт. Правка осталась на "
                       "странице: «Сохранить как…» запишет её в другой файл.")
            .arg(file, removed ? QStringLiteral("удалён") : QStringLiteral("изменён")));
    return false;
}

bool BankPage::showQuestion(int labNumber, const QString &text, int number)
{
    for (std::size_t w = 0; w < m_works.size(); ++w) {
        const std::vector<Question> &questions = m_works[w].questions;
        if (m_works[w].labNumber != labNumber) {
            continue;
        }
        // The records' number is the place in the file, retired ones counted:
        // a question's text can stand twice in a work.
        int found = number >= 1 && number <= static_cast<int>(questions.size()) ? number - 1 : -1;
        for (std::size_t q = 0; q < questions.size() && found < 0; ++q) {
            if (questions[q].text == text) {
                found = static_cast<int>(q);
            }
        }
        if (found < 0) {
            return false;
        }
        QTreeWidgetItem *item = m_tree->topLevelItem(static_cast<int>(w));
        item->setExpanded(true);
        // Selecting fills the form through currentChanged(); only then is the text field, enabled
        // by it, given the focus.
        m_tree->setCurrentItem(item->child(found));
        m_text->setFocus();
        return true;
    }
    return false;
}

QStringList BankPage::importFile(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    QStringList listed;
    if (!file.open(QIODevice::ReadOnly)) {
        listed << QStringLiteral("файл не читается (%1)").arg(file.errorString());
    } else {
        bytes = file.read(bank::ImportMaxBytes + 1);
    }
    bank::Imported imported;
    if (listed.isEmpty()) {
        // The name's ending decides, in either case of letters: .xml is read as Moodle XML,
        // everything else as GIFT.
        imported = path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
            ? bank::importMoodleXml(bytes)
            : bank::importGift(bytes);
        listed = imported.leftOut;
    }
    int taken = 0;
    for (const bank::WorkText &work : imported.works) {
        auto into = std::find_if(m_works.begin(), m_works.end(),
                                 [&](const Work &w) { return w.labNumber == work.labNumber; });
        int place = 0;
        for (const bank::QuestionText &text : work.questions) {
            // Counted before the checks, so the number told is the place within the file's work,
            // with refused questions included.
            ++place;
            const QString where
                = QStringLiteral("работа %1, вопрос %2 файла").arg(work.labNumber).arg(place);
            // Told for each question, so the list accounts for everything that was not taken.
            if (into == m_works.end()) {
                listed << QStringLiteral("%1: такой работы нет в банке").arg(where);
                continue;
            }
            const QString question = fromUtf8(text.text);
            // Retired questions count, and so do those added a moment ago, so a text repeated
            // within the imported file is taken once.
            if (std::any_of(into->questions.begin(), into->questions.end(),
                            [&](const Question &q) { return q.text == question; })) {
                listed << QStringLiteral("%1: такой вопрос в работе уже есть").arg(where);
                continue;
            }
            // Measured in the test window, as every question the bank asks.
            bank::BankQuestion view;
            view.text = text.text;
            for (std::size_t f = 0; f < 4; ++f) {
                view.answers.field[f] = text.answers[f];
            }
            view.source = text.source;
            const std::string title = utf8(into->title);
            const TextFit fit = firstUnfitText(
                *m_form, bank::LabBlock {work.labNumber, title, std::span(&view, 1)});
            // Only the fit is tested here; the bank's other rules are applied by check() when a
            // question is selected and by saveAs() before writing.
            if (fit.finding.rule != bank::Rule::none) {
                listed << QStringLiteral("%1: %2").arg(where, bank::ruleText(fit.finding.rule));
                continue;
            }
            Question added;
            added.text = question;
            for (std::size_t f = 0; f < 4; ++f) {
                added.answers[f] = fromUtf8(text.answers[f]);
            }
            added.source = fromUtf8(text.source);
            // The work's own list grows while the list of works does not, so the iterator stays
            // valid.
            into->questions.push_back(std::move(added));
            ++taken;
        }
    }
    if (taken > 0) {
        setModified(true);
        // Rebuilt once after all questions are in, and only if there were some; otherwise the
        // selection stays where it was.
        fillTree();
    }
    m_listed->setPlainText(listed.join(u'\n'));
    m_listed->setVisible(!listed.isEmpty());
    say(QStringLiteral("Из %1 добавлено вопросов: %2%3. Они будут в файле, когда он сохранён.")
            .arg(QDir::toNativeSeparators(path))
            .arg(taken)
            .arg(listed.isEmpty()
                     ? QString()
                     : QStringLiteral("; не взято (список ниже): %1").arg(listed.size())));
    return listed;
}

void BankPage::chooseImport()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Импорт вопросов"), QFileInfo(m_path).absolutePath(),
        QStringLiteral("Moodle XML и GIFT (*.xml *.gift *.txt);;Все файлы (*)"));
    if (!path.isEmpty()) {
        importFile(path);
    }
}

bool BankPage::settleEdits()
{
    if (!m_modified) {
        return true;
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Банк не сохранён"),
                    QStringLiteral("Изменения банка вопросов не сохранены. Сохранить их?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setDefaultButton(QMessageBox::Save);
    ask.button(QMessageBox::Save)->setText(QStringLiteral("Со&хранить"));
    ask.button(QMessageBox::Discard)->setText(QStringLiteral("&Не сохранять"));
    const int answer = ask.exec();
    // True means the caller may go on. Saving counts only if it succeeded, so a refused or
    // cancelled save keeps the bank open, as closing the box does.
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && save());
}

void BankPage::chooseFile()
{
    // Another file in place of this one: its edits not lost unasked.
    if (!settleEdits()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Открыть банк"), QFileInfo(m_path).absolutePath(),
        QStringLiteral("Банк вопросов (*.json);;Все файлы (*)"));
    if (!path.isEmpty()) {
        openFile(path);
    }
}

void BankPage::chooseSavePath()
{
    const QString path
        = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить банк как"),
                                       m_path.isEmpty() ? QStringLiteral("bank.json") : m_path,
                                       QStringLiteral("Банк вопросов (*.json)"));
    if (!path.isEmpty()) {
        // The result is not returned; save() judges it by the mark and the path.
        saveAs(path);
    }
}

void BankPage::setModified(bool modified)
{
    m_modified = modified;
    // The star on the tab's title shows unsaved edits from the other pages too.
    setTitle(modified ? QStringLiteral("&Банк *") : QStringLiteral("&Банк"));
}

void BankPage::say(const QString &text)
{
    // One line for the latest message: each replaces the one before, and an empty text clears it.
    m_status->setText(text);
}

QString BankPage::questionFault() const
{
    // Empty when there is no fault, as setFault() clears the text as well as hiding the label.
    return m_textFault->text();
}

QString BankPage::answerFault(int answer) const
{
    // The answer is counted from 0 to 3 in the form's order, not the file's, and is not checked
    // against that range.
    return m_answerFaults[static_cast<std::size_t>(answer)]->text();
}

QString BankPage::sourceFault() const
{
    return m_sourceFault->text();
}

QString BankPage::statusText() const
{
    return m_status->text();
}
