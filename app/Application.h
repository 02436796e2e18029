#pragma once

#include <QString>
#include <exception>
#include <string>

class QWidget;

namespace qmv {

// Points the toolkit's settings at a place that cannot exist, so that
// nothing (the file dialogs' recent folders) is read or kept between runs.
// Call before the application object is made.
void KeepNoSettings();

// The player's language, from the environment as gettext reads it
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): call before any window or text
// is made. Returns the language chosen.
std::string SetLanguageFromEnvironment();

// The toolkit's own texts (the file dialogs, the questions' buttons, the
// context menus), its locale and its writing direction in language, a
// code of AvailableLanguages(). Needs the application object; a second
// call replaces what the first installed.
void UseToolkitLanguage(const std::string& language);

// Start-up before any window: the application title, the program's icon,
// tool tips. Needs the application object.
void InitialiseApplication();

// Creates MainForm, AboutBox and EditSceneryDlg, in that order, the last
// two hidden.
void CreateForms();

// The default error report: a modal box captioned with the application
// title, ErrorReportText's text, a stop icon and an OK button.
void ShowErrorReport(const QString& message);
// The message the error report shows for a failure (FailureMessage).
QString MessageOf(const std::exception_ptr& failure);

// A question in the style of the error report, Yes and No, No the default;
// true for Yes. name: the box's object name, which tells the questions apart.
bool AskQuestion(const QString& question, const char* name = "DamagedQuestion");

// Opens the file named first on a command line left by the toolkit (its
// own options taken out), as File > Open would; nothing without one.
void OpenFileArgument(int argc, char** argv);

// The whole program: start-up, the file named on the command line, the
// message loop until the main window closes; returns the exit code, 0.
int RunProgram(int argc, char** argv);

} // namespace qmv
