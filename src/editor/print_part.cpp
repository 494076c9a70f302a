/*
 * Checks that the pane holds text, asks for the print settings and hands the pane's text, split
 * into lines, to the platform's printing.
 */
#include "editor/print_part.h"

#include <QPrinter>
#include <QRegularExpression>

#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/print_text.h"
#include "platform/shell_open.h"

TPrintPart::TPrintPart(QWidget* window, platform::EditorControl& pane)
    : window_(window), pane_(pane) {}

void TPrintPart::Print() {
    if (pane_.TextBytes().isEmpty()) {
        platform::ShowMessage(window_, QStringLiteral("Kein Text zum Drucken vorhanden !"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::ExecPrintDialog(window_, printer)) return;
    // The lines as the lower pane shows them; colours and wrapping are not printed.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // lineBreak tries "\r\n" before the single characters, so "a\r\nb" gives two lines and not
    // three.
    platform::PrintText(pane_.text().split(lineBreak), printer);
}
