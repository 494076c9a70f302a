/*
 * Checks that a file name alone decides the DocumentKind, through two functions that agree on
 * every row here except script.vbs and foto.JPG, where StartupTypeOf gives a special kind and
 * SelectFileTypeKindOf gives PlainText.
 */
#include <QTest>

#include "editor/file_types.h"

// QFETCH and addColumn carry values as QVariant, so the enum must be a known metatype before the
// first column uses it.
Q_DECLARE_METATYPE(DocumentKind)

class TestFileTypes : public QObject {
    Q_OBJECT

  private slots:
    void tables_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<DocumentKind>("startup");
        QTest::addColumn<DocumentKind>("selectFileType");
        using K = DocumentKind;
        QTest::newRow("php") << "/web/index.php" << K::PHP << K::PHP;
        QTest::newRow("inc") << "config.INC" << K::PHP << K::PHP;
        QTest::newRow("shtml before html") << "a.shtml" << K::HTML << K::HTML;
        QTest::newRow("bare html") << "html" << K::HTML << K::HTML;
        // Matching looks at the last letters and needs no dot: "apl" ends in "pl", so it counts as
        // Perl.
        QTest::newRow("ending, not extension") << "apl" << K::Perl << K::Perl;
        QTest::newRow("vbs differs") << "script.vbs" << K::VisualBasic << K::PlainText;
        QTest::newRow("jpg differs") << "foto.JPG" << K::Picture << K::PlainText;
        QTest::newRow("jpeg is text") << "foto.jpeg" << K::PlainText << K::PlainText;
        QTest::newRow("bmp") << "b.bmp" << K::Picture << K::Picture;
        QTest::newRow("wmf") << "c.Wmf" << K::Picture << K::Picture;
        QTest::newRow("css") << "site.css" << K::CSS << K::CSS;
        QTest::newRow("bas") << "m.bas" << K::VisualBasic << K::VisualBasic;
        QTest::newRow("cpp") << "x.cpp" << K::Cpp << K::Cpp;
        QTest::newRow("c header is text") << "x.h" << K::PlainText << K::PlainText;
        QTest::newRow("java before js") << "A.java" << K::Java << K::Java;
        QTest::newRow("js") << "app.js" << K::JavaScript << K::JavaScript;
        QTest::newRow("pas") << "unit1.pas" << K::Pascal << K::Pascal;
        QTest::newRow("sql") << "q.sql" << K::SQL << K::SQL;
        QTest::newRow("shorter than every key") << "s" << K::PlainText << K::PlainText;
        QTest::newRow("empty") << "" << K::PlainText << K::PlainText;
        // The main window ticks HTML for this same name at start-up, so that choice is not made by
        // these two functions.
        QTest::newRow("bracket name") << "Seite[2]" << K::PlainText << K::PlainText;
    }
    void tables() {
        QFETCH(QString, name);
        QFETCH(DocumentKind, startup);
        QFETCH(DocumentKind, selectFileType);
        QCOMPARE(StartupTypeOf(name), startup);
        QCOMPARE(SelectFileTypeKindOf(name), selectFileType);
    }
};

// These are plain string checks, so no display is needed.
QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_file_types.moc"
