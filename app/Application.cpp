#include "app/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>

#include "app/Pictures.h"
#include "app/main.h"
#include "dialogs/About.h"
#include "description/Program.h"
#include "dialogs/EditScenery.h"
#include "platform/Errors.h"
#include "platform/Language.h"
#include "qmv/Version.h"

namespace qmv {

void KeepNoSettings() {
    // The toolkit's file dialogs would read and write their recent folders in
    // the user's settings; this program keeps none. A folder under /dev/null
    // can never exist, so nothing is read there and nothing can be written.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null/qmv-keeps-no-settings"));
}

std::string SetLanguageFromEnvironment() {
    return SetLanguage(LanguagesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); }));
}

void UseToolkitLanguage(const std::string& language) {
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString code = QString::fromStdString(language);
    if (language != "en") {
        auto* translator = new QTranslator(qApp);
        if (translator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        installed = translator;
    }
    // Dates and numbers in the file dialogs as the player writes them: the
    // system's own where it speaks the language, else the language's.
    const QLocale system = QLocale::system();
    const bool systemSpeaksIt = system.language() == QLocale::C ? language == "en"
                                                                : QLocale::languageToCode(system.language()) == code;
    const QLocale locale = systemSpeaksIt ? system : QLocale(code);
    QLocale::setDefault(locale);
    QGuiApplication::setLayoutDirection(locale.textDirection());
}

void InitialiseApplication() {
    QCoreApplication::setApplicationName(QString::fromUtf8(ProgramTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    // Lets the desktop match the windows to the program's launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("qmv-save-game-modifier"));
    QApplication::setWindowIcon(ProgramIcon());
}

void CreateForms() {
    new TMainForm;
    AboutBox = new TAboutBox(MainForm);
    EditSceneryDlg = new TEditSceneryDlg(MainForm);
}

void ShowErrorReport(const QString& message) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        parent = MainForm;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), QString::fromStdString(ErrorReportText(message.toStdString())), QMessageBox::Ok, parent);
    box.setObjectName("ErrorReport");
    // A file name is shown as it is, even one that looks like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString MessageOf(const std::exception_ptr& failure) { return QString::fromStdString(FailureMessage(failure)); }

bool AskQuestion(const QString& question, const char* name) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = MainForm;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QString::fromLatin1(name));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void OpenFileArgument(int argc, char** argv) {
    if (argc < 2 || !MainForm)
        return;
    // The bytes as given: a name that is no UTF-8 still names its file.
    MainForm->OpenGivenFile(std::filesystem::path(std::string(argv[1])));
}

int RunProgram(int argc, char** argv) {
    KeepNoSettings();
    SetLanguageFromEnvironment();
    // Takes its own options (-platform and the like) out of argc and argv.
    QApplication application(argc, argv);
    UseToolkitLanguage(CurrentLanguage());
    InitialiseApplication();
    CreateForms();
    MainForm->show();
    // Once the window is up, so that an error report has it behind.
    QTimer::singleShot(0, MainForm, [argc, argv] { OpenFileArgument(argc, argv); });
    application.exec();
    delete MainForm;
    return 0;
}

} // namespace qmv
