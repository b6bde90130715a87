// The application object: title, icon, the window set and the event loop.
#pragma once

#include "tform.h"

#include <QIcon>
#include <QString>

namespace forms {

class Application
{
public:
    // Before the application object exists: the window system and the
    // scaling for high-density screens.
    static void Prepare();
    static void Initialize();

    // The text of the program's one task bar entry.
    static void setTitle(const QString &title);
    static QString title();
    static void setIcon(const QIcon &icon);

    // Builds a form; the first one made becomes the main window, and every
    // later one is owned by it.
    template<typename Form> static void CreateForm(Form *&variable)
    {
        variable = new Form(s_mainForm);
        if (!s_mainForm) {
            s_mainForm = variable;
        }
    }

    static TForm *mainForm() { return s_mainForm; }

    // Shows the main form and runs the event loop until Terminate.
    static int Run();
    static void Terminate();

    // Deletes the forms (the main form owns the rest).
    static void Finish();

private:
    static inline TForm *s_mainForm = nullptr;
};

} // namespace forms
