/*
 * Shows the message boxes, yes/no questions and file dialogs, and keeps the application title used
 * as caption for messages and errors. Each dialog function first looks for its replacement in the
 * process-wide hooks and, if one is set, returns its answer without creating a window. The title
 * is worked out on first use and then kept until it is set again.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace platform {
namespace {

DialogHooks& Hooks() {
    static DialogHooks hooks;
    return hooks;
}

// A null string means that no title has been settled yet; an empty but non-null one is a valid
// title and is kept.
QString& TitleValue() {
    static QString title;
    return title;
}

QString DefaultTitle() {
    QString name = QCoreApplication::instance()
                       ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                       : QStringLiteral("Quillpad");
    // Cuts at the first dot, so "QUILL.PAD.exe" gives "Quill". A dot in first place is no
    // extension and stays.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QMessageBox::StandardButton Box(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QString ApplicationTitle() {
    if (TitleValue().isNull()) TitleValue() = DefaultTitle();
    return TitleValue();
}

void SetApplicationTitle(const QString& title) {
    TitleValue() = title.isNull() ? DefaultTitle() : title;
    // Without a QApplication there are no widgets to update; the title is stored all the same.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Reaches only the windows that exist now; one created later does not get its icon text from
    // here.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow()) w->setWindowIconText(TitleValue());
    }
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, bool yesIsDefault) {
    // The replacement is not told which button is the default.
    if (Hooks().askYesNo) return Hooks().askYesNo(caption, text);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // Explicit German texts: they must not depend on a translation file being found.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
    // Any result other than Yes, such as closing the box, counts as no.
    return box.exec() == QMessageBox::Yes;
}

void ShowMessage(QWidget* parent, const QString& text) {
    if (Hooks().message) return Hooks().message(ApplicationTitle(), text);
    Box(parent, QMessageBox::NoIcon, ApplicationTitle(), text);
}

void ShowError(QWidget* parent, const QString& text) {
    if (Hooks().error) return Hooks().error(ApplicationTitle(), text);
    Box(parent, QMessageBox::Critical, ApplicationTitle(), text);
}

QString GetOpenFileName(QWidget* parent, const QString& folder, const QStringList& filters) {
    if (Hooks().openFileName) return Hooks().openFileName(folder, filters);
    // value(0) gives an empty string for an empty filter list, where an index access would be out
    // of range. The dialog also writes the user's choice back to `selected`, which is not passed
    // on.
    QString selected = filters.value(0);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Öffnen"), folder,
                                        filters.join(QStringLiteral(";;")), &selected);
}

QString GetSaveFileName(QWidget* parent, const QString& folder, const QStringList& filters) {
    if (Hooks().saveFileName) return Hooks().saveFileName(folder, filters);
    QString selected = filters.value(0);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Speichern unter"), folder,
                                        filters.join(QStringLiteral(";;")), &selected);
}

// The old hooks are handed back so that the caller can restore them with a second call.
DialogHooks SetDialogHooks(DialogHooks hooks) {
    DialogHooks previous = std::move(Hooks());
    Hooks() = std::move(hooks);
    return previous;
}

}  // namespace platform
