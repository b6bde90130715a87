// tamviron-journal's command line: the window on a folder, or a command
// that writes what the window would save. Each option is declared once,
// with its help; a command is one of them, and says which others it takes.
#pragma once

#include "journal/results.h"
#include "journal/sheet.h"

#include <QString>
#include <QStringList>

namespace journalcli {

enum class Command {
    Window, // [FOLDER]
    ResultsCsv, // --csv FOLDER [FILTER...]
    ResultsPdf, // --pdf FILE FOLDER [FILTER...]
    ItemsCsv, // --items FOLDER [FILTER...]
    Sheet, // --sheet FOLDER --group G [--rule R] [--roster FILE] [--xlsx FILE | --pdf FILE]
    Help,
    Version,
};

// A group's sheet: what it is of, and the form it is written in (file).
struct SheetArguments
{
    enum class Form { Csv, Xlsx, Pdf };
    QString group; // as typed: the roster's own spelling is found for it
    journal::SheetRule rule = journal::SheetRule::Best;
    QString roster; // none: the configuration's
    Form form = Form::Csv;
};

struct Invocation
{
    Command command = Command::Window;
    QString folder; // none: the window's start folder
    QString file; // what a command writes to, where it is not standard output
    journal::Filter filter; // a sheet takes its days only
    SheetArguments sheet;
    bool noIndex = false; // every file read, the index neither read nor written
    QString error; // a bad argument: said with the usage, exit 2
};

// arguments as main has them, the program's name first.
Invocation parse(const QStringList &arguments);

// The synopsis and every option, for --help and after a bad argument.
QString usage();

} // namespace journalcli
