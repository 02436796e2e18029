// The file type as a desktop sees it: a shared-mime-info database built from
// our entry alone, read through Qt's own lookup (the one the file dialogs use).

#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

class SavedGameMimeType : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dataDir_ = new qmv::test::TempDir;
        const fs::path mime = dataDir_->Path() / "mime";
        fs::create_directories(mime / "packages");
        fs::copy_file(QMV_MIME_XML, mime / "packages" / "qmv-save-game-modifier.xml");
        const std::string update = "update-mime-database '" + mime.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(update.c_str()), 0);
        ASSERT_TRUE(fs::exists(mime / "mime.cache")) << "update-mime-database built no cache";
        // Only our database: the machine's own must not decide the result.
        // Qt reads these once, at the first lookup below.
        setenv("XDG_DATA_HOME", (dataDir_->Path() / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", dataDir_->Path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete dataDir_;
        dataDir_ = nullptr;
    }

    static QString TypeOf(const char* fileName) {
        return QMimeDatabase().mimeTypeForFile(QString::fromUtf8(fileName), QMimeDatabase::MatchExtension).name();
    }

    static inline qmv::test::TempDir* dataDir_ = nullptr;
};

TEST_F(SavedGameMimeType, ExtensionMatchesInAnyCase) {
    for (const char* name : {"PARK1.SV4", "park1.sv4", "Park1.Sv4", "/home/player/Saved Games/PARK12.sV4"})
        EXPECT_EQ(TypeOf(name), QStringLiteral(QMV_MIME_TYPE)) << name;
}

TEST_F(SavedGameMimeType, OtherNamesAreNotSavedGames) {
    for (const char* name : {"PARK1.SV4.bak", "PARK1.SV5", "PARK1SV4", "PARK1.TD4", "SV4", "PARK1.SV"})
        EXPECT_NE(TypeOf(name), QStringLiteral(QMV_MIME_TYPE)) << name;
}

TEST_F(SavedGameMimeType, DescribesItselfForFileManagers) {
    QLocale::setDefault(QLocale(QLocale::English));
    const QMimeType type = QMimeDatabase().mimeTypeForName(QStringLiteral(QMV_MIME_TYPE));
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.comment(), QStringLiteral("QMV saved game"));
    EXPECT_TRUE(type.globPatterns().contains(QStringLiteral("*.sv4"))) << type.globPatterns().join(' ').toStdString();
}

// A file manager in one of the catalogs' languages names the files in it.
TEST_F(SavedGameMimeType, NamesItselfInEveryLanguageOfTheCatalogs) {
    for (const QString& language : QStringLiteral(QMV_LANGUAGES).split(' ', Qt::SkipEmptyParts)) {
        QLocale::setDefault(QLocale(language));
        const std::string comment = QMimeDatabase().mimeTypeForName(QStringLiteral(QMV_MIME_TYPE)).comment().toStdString();
        EXPECT_FALSE(comment.empty()) << language.toStdString();
        EXPECT_NE(comment, "QMV saved game") << language.toStdString() << " shows the English name";
    }
    QLocale::setDefault(QLocale(QLocale::English));
}

} // namespace
