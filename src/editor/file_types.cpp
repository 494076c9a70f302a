/*
 * Maps the ending of a file name to a document kind by walking one table from top to bottom; both
 * lookups share that walk and differ in the column they read.
 */
#include "editor/file_types.h"

namespace {

struct Row {
    const char16_t* key;
    DocumentKind startup;
    DocumentKind selectFileType;
};

using K = DocumentKind;

// The order matters: the first matching row wins.
constexpr Row kRows[] = {
    {u"php", K::PHP, K::PHP},
    {u"inc", K::PHP, K::PHP},
    {u"sql", K::SQL, K::SQL},
    {u"htm", K::HTML, K::HTML},
    {u"html", K::HTML, K::HTML},
    {u"shtml", K::HTML, K::HTML},
    {u"cpp", K::Cpp, K::Cpp},
    {u"java", K::Java, K::Java},
    {u"pas", K::Pascal, K::Pascal},
    {u"js", K::JavaScript, K::JavaScript},
    {u"pl", K::Perl, K::Perl},
    {u"css", K::CSS, K::CSS},
    {u"bas", K::VisualBasic, K::VisualBasic},
    {u"vbs", K::VisualBasic, K::PlainText},
    {u"bmp", K::Picture, K::Picture},
    {u"jpg", K::Picture, K::PlainText},
    {u"ico", K::Picture, K::Picture},
    {u"emf", K::Picture, K::Picture},
    {u"wmf", K::Picture, K::Picture},
};

// For "x.shtml" the row "html" answers before "shtml" is reached; both give HTML. The result
// points into the static table and stays valid.
const Row* Match(QStringView name) {
    for (const Row& row : kRows) {
        if (NameEndsWith(name, QStringView(row.key))) return &row;
    }
    return nullptr;
}

}  // namespace

// The keys carry no dot, so "a.PHP" and "myphp" both match "php". A shorter name such as "hp"
// fails.
bool NameEndsWith(QStringView name, QStringView key) {
    const QStringView tail = name.size() > key.size() ? name.right(key.size()) : name;
    return tail.compare(key, Qt::CaseInsensitive) == 0 && tail.size() == key.size();
}

DocumentKind StartupTypeOf(QStringView name) {
    const Row* row = Match(name);
    return row ? row->startup : DocumentKind::PlainText;
}

DocumentKind SelectFileTypeKindOf(QStringView name) {
    const Row* row = Match(name);
    return row ? row->selectFileType : DocumentKind::PlainText;
}
