/*
 * Prints lines into a PDF with PrintText and inspects the result with the command-line tools
 * pdfinfo, pdftotext and pdffonts. The fixture writes the file and turns the tools' output into
 * page counts, page text and word positions in millimetres. The tests compare these with a fixed
 * grid: the header's top at 10 mm, then one line every 3 mm, 89 lines to a page.
 */
#include "platform/print_text.h"

#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace platform;

namespace {

struct Word {
    QString text;
    // pdftotext reports points, which Words() converts; y grows downwards.
    double x, y;  // top left, in millimetres from the page's top left corner
    // Counted from 1, like the page numbers given to PageText().
    int page;
};

class PrintToPdf : public ::testing::Test {
  protected:
    // Prints onto A4 without margins, so the printable height is 297 mm.
    QString Print(const QStringList& lines) {
        // The name is fixed, so a second Print() in the same test would replace the first PDF. The
        // folder goes away with the fixture.
        const QString pdf = tmp_.filePath(QStringLiteral("out.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // The expected positions hold just for this height, so a page setup that did not take
        // effect shows up here and not as shifted words.
        EXPECT_EQ(printer.heightMM(), 297);
        PrintText(lines, printer);
        return pdf;
    }

    static QString Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        // This also fails when the program could not be started, for example because the tool is
        // not installed.
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0)
            << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static int Pages(const QString& pdf) {
        const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        // -1 matches no real page count, so unreadable pdfinfo output fails the caller's
        // comparison.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    static QString PageText(const QString& pdf, int page) {
        // Equal -f and -l limit the output to one page, and the final "-" sends it to standard
        // output, where Run() collects it.
        return Run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    }

    // Every word with its position, via pdftotext's bounding-box output.
    static QList<Word> Words(const QString& pdf) {
        const QString html =
            Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QList<Word> words;
        int page = 0;
        // Matches either a page start or a word, in document order, so one pass can tell which
        // page each word is on. Word text is taken as it stands in the markup, without decoding
        // entities.
        static const QRegularExpression re(
            QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                           "yMax=\"[\\d.]+\">([^<]*)</word>"));
        // A point is 1/72 inch: a yMin of 28.35 becomes about 10 mm.
        constexpr double kMmPerPt = 25.4 / 72;
        for (auto it = re.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QStringLiteral("<page"))) {
                ++page;
                continue;
            }
            words.append({m.captured(3), m.captured(1).toDouble() * kMmPerPt,
                          m.captured(2).toDouble() * kMmPerPt, page});
        }
        return words;
    }

    // Compares whole words, so "Zeile1" does not find "Zeile10". The first match wins, which for
    // the repeated "Seite" is the one on page 1. The pointer refers into `words` and is valid as
    // long as that list is unchanged.
    static const Word* Find(const QList<Word>& words, const QString& text) {
        for (const Word& w : words) {
            if (w.text == text) return &w;
        }
        return nullptr;
    }

    QTemporaryDir tmp_;
};

QStringList NumberedLines(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i) lines << QStringLiteral("Zeile%1").arg(i);
    return lines;
}

}  // namespace

TEST_F(PrintToPdf, BreaksPagesAfter277MillimetresWithAHeaderOnEachPage) {
    const QString pdf = Print(NumberedLines(200));
    ASSERT_EQ(Pages(pdf), 3);
    const QList<Word> words = Words(pdf);

    struct Expect {
        const char* text;
        int page;
        double top;  // mm below the top edge
    } cases[] = {
        {"Seite", 1, 10},     {"Zeile1", 1, 13},   {"Zeile89", 1, 277}, {"Zeile90", 2, 13},
        {"Zeile178", 2, 277}, {"Zeile179", 3, 13}, {"Zeile200", 3, 76},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.text);
        const Word* w = Find(words, QLatin1String(e.text));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->page, e.page);
        EXPECT_NEAR(w->x, 10.0, 1.0);
        EXPECT_NEAR(w->y, e.top, 1.0);
    }
    for (int page = 1; page <= 3; ++page) {
        const QString text = PageText(pdf, page);
        // The newline in the pattern requires the header to stand alone on its line.
        EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("Seite %1\n").arg(page)))
            << text.left(80).toStdString();
    }
    // Headers are bold.
    const QString fonts = Run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Bold"))) << fonts.toStdString();
}

TEST_F(PrintToPdf, TwoEmptyLinesGiveOnePageWithOnlyTheHeader) {
    const QString pdf = Print({QString(), QString()});
    ASSERT_EQ(Pages(pdf), 1);
    // simplified() drops the line breaks and the form feed that pdftotext adds, leaving just
    // visible text.
    EXPECT_EQ(PageText(pdf, 1).simplified(), QStringLiteral("Seite 1"));
}

TEST_F(PrintToPdf, LongLinesAreNotWrappedAndTextIsPrintedAsIs) {
    // 404 characters without a space. A wrap would push "danach" down by at least one 3 mm line,
    // well beyond the 1 mm tolerance.
    const QString longLine = QStringLiteral("lang") + QString(400, QLatin1Char('x'));
    const QString pdf =
        Print({longLine, QStringLiteral("<b>Grüße</b> & €"), QStringLiteral("danach")});
    ASSERT_EQ(Pages(pdf), 1);
    const QList<Word> words = Words(pdf);
    const Word* after = Find(words, QStringLiteral("danach"));
    ASSERT_NE(after, nullptr);
    // Line 3 sits three line heights below the header: nothing was wrapped.
    EXPECT_NEAR(after->y, 10 + 3 * 3, 1.0);
    // Text handled as rich text would lose its tags here.
    EXPECT_TRUE(PageText(pdf, 1).contains(QStringLiteral("<b>Grüße</b> & €")));
}
