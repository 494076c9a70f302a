#pragma once

#include <QString>
#include <QStringView>

// How a name decides what a document is: highlighted text of one of ten
// languages, plain text or a picture. Names are matched by their ending, in
// lower case, against keys tried in a fixed order; the first match wins.
enum class DocumentKind {
    PHP,
    HTML,
    SQL,
    JavaScript,
    Perl,
    CSS,
    Cpp,
    Pascal,
    VisualBasic,
    Java,
    PlainText,
    Picture,
};

// True when the last key.size() characters of `name`, in lower case, equal
// `key` (a shorter name is compared whole).
bool NameEndsWith(QStringView name, QStringView key);

// The table the window set-up applies to the command-line argument.
DocumentKind StartupTypeOf(QStringView name);
// The table of SelectFileType: like the start-up table, except that "vbs" and
// "jpg" are plain text.
DocumentKind SelectFileTypeKindOf(QStringView name);

// True for the kinds that attach a highlighter.
constexpr bool IsHighlighted(DocumentKind kind) {
    return kind != DocumentKind::PlainText && kind != DocumentKind::Picture;
}
