// The search panel: simple and extended search.
#include "editor/search_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "editor/app_state.h"
#include "editor/result_list.h"
#include "platform/command_guard.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/search_engine.h"
#include "platform/shell_open.h"
#include "platform/text_snapshot.h"

namespace {

// How long the extended search compares before the window gets to answer.
constexpr qint64 kSliceMs = 8;
// Work between two looks at the clock: bytes compared, hits collected.
constexpr qsizetype kScanBudget = 64 * 1024;
constexpr std::size_t kScanMaxHits = 512;
// Entries shown in the result list at a time.
constexpr qsizetype kPublishEntries = 4096;
constexpr int kSearchPanelHeight = 265;

// Calls back on chosen events of a widget, for as long as its owner lives.
class EventWatcher : public QObject {
  public:
    EventWatcher(QObject* owner, QObject* target, QEvent::Type type, std::function<void()> handler)
        : QObject(owner), type_(type), handler_(std::move(handler)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) handler_();
        return false;
    }

  private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

template <class T>
T* Place(T* widget, const char* name, int left, int top, int width = -1, int height = -1) {
    widget->setObjectName(QLatin1String(name));
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

}  // namespace

void TSearchPanel::SimpleSearch() {
    synSearch->Attach(synDoc);
    const QString text = edtSearch->currentText();
    edtSearch->addItem(text);
    // addItem may take over the edit text of an empty list: keep what was typed.
    edtSearch->setEditText(text);

    platform::SearchOptions options = 0;
    if (chkSensitive->isChecked()) options |= platform::ssoMatchCase;
    if (chkGanzesWort->isChecked()) options |= platform::ssoWholeWord;
    if (rbRueckwaerts->isChecked()) options |= platform::ssoBackwards;
    if (chkCursor->isChecked()) options |= platform::ssoEntireScope;
    if (chkMarkiert->isChecked()) options |= platform::ssoSelectedOnly;

    if (synSearch->SearchReplace(text, QString(), options) == 0) {
        platform::Beep();
        platform::ShowMessage(window_, QStringLiteral("Kein weiterer Suchwert vorhanden"));
    }
}

// Lists every occurrence. False when the search was aborted (or its window
// went away, or the document was replaced as a whole): the command then ends
// at once.
bool TSearchPanel::ExtendedSearch() {
    const QString text = edtSearch->currentText();
    if (text.isEmpty()) {
        platform::ShowMessage(window_, QStringLiteral("Kein Suchwert eingegeben!"));
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        edtSearch->addItem(text);
        edtSearch->setEditText(text);

        // The search goes on over the text as it was at its start, whatever
        // is edited meanwhile; when the text is replaced as a whole, it ends.
        QPointer<platform::EditorControl> pane(synDoc);
        platform::TextSnapshot snapshot(*pane);
        platform::OccurrenceScanner scanner(QByteArrayView(snapshot.tail(), snapshot.size()));
        snapshot.SetReader(
            [&] { return scanner.keepFrom(); },
            [&](const char* tail, qsizetype offset) { scanner.Rebind(tail, offset); });
        struct Cleanup {
            ~Cleanup() { QApplication::restoreOverrideCursor(); }
        } cleanup;

        QPointer<TResultModel> results(lstFundstellen->results());
        results->Clear();
        quint64 listGeneration = results->generation();

        QPointer<TSearchPanel> self(this);
        std::vector<platform::OccurrenceScanner::Hit> hits;
        hits.reserve(kScanMaxHits);
        QByteArray needle = text.toUtf8();
        qsizetype entryLine = -1;  // start of the line the last entry was made for
        qsizetype unpublished = 0;
        QElapsedTimer clock;

        // Whatever ran in between (a slot of the list, a command during a
        // pause) may have closed the window or replaced the text.
        auto stillValid = [&]() -> bool {
            if (!self || app::Ending || !pane || !results) return false;
            if (!snapshot.valid()) return false;
            // The pane's buffer may have moved meanwhile.
            scanner.Rebind(snapshot.tail(), snapshot.offset());
            // A search started in between has refilled the list: this one
            // goes on adding to it, and its next entry stores its line anew.
            if (results->generation() != listGeneration) {
                listGeneration = results->generation();
                entryLine = -1;
            }
            return true;
        };
        // Shows the entries found so far in the list. Done often, so that
        // the time it takes counts towards the slice between two pauses.
        auto publish = [&]() -> bool {
            if (unpublished == 0) return true;
            unpublished = 0;
            results->Publish();
            return stillValid();
        };
        // Lets the window answer; then looks at the abort request, the text
        // and the search text again.
        auto deliver = [&]() -> bool {
            if (!publish()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!stillValid()) return false;
            if (SearchAbortRequested) {
                SearchAbortRequested = false;
                return false;
            }
            needle = edtSearch->currentText().toUtf8();
            clock.restart();
            return true;
        };

        // The abort request is looked at from the first character position
        // on: a text of line breaks alone has none and leaves it pending.
        bool more = scanner.HasCharacters();
        if (more && !deliver()) return false;
        while (more) {
            hits.clear();
            more = scanner.Scan(needle, kScanBudget, hits, kScanMaxHits);
            for (const auto& hit : hits) {
                if (hit.lineStart != entryLine) {
                    entryLine = hit.lineStart;
                    results->AppendLine(scanner.LineOf(hit), hit.line);
                } else {
                    results->RepeatLine();
                }
            }
            unpublished += static_cast<qsizetype>(hits.size());
            if (unpublished >= kPublishEntries && !publish()) return false;
            if (more && clock.elapsed() >= kSliceMs && !deliver()) return false;
        }
        // The whole text has been searched: a change made by a slot of the
        // list from here on no longer matters.
        if (results) results->Publish();
        if (!self || app::Ending) return false;
    }
    synDoc->setFocus();
    synDoc->SelectCharacters(0, 0);
    lblFundstellen->setText(QString::number(lstFundstellen->count()) +
                            QStringLiteral(" Fundstellen"));
    return true;
}

TSearchPanel::TSearchPanel(QWidget* window, QWidget* parent, platform::EditorControl& pane,
                           std::function<void()> closeClicked)
    : window_(window), synDoc(&pane) {
    synSearch = new platform::SearchEngine(window);
    synSearch->setObjectName(QStringLiteral("synSearch"));

    pageUnten = new QTabWidget(parent);
    pageUnten->setObjectName(QStringLiteral("pageUnten"));
    pageUnten->setFixedHeight(kSearchPanelHeight);
    tabSuche = new QWidget;
    tabSuche->setObjectName(QStringLiteral("tabSuche"));
    pageUnten->addTab(tabSuche, QStringLiteral("Suche"));
    pageUnten->hide();

    QWidget* p = tabSuche;
    btnSearchClose =
        Place(new QPushButton(QStringLiteral("Quit"), p), "btnSearchClose", 4, -1, 33, 22);
    Label1 = Place(new QLabel(QStringLiteral("Suchbegriff eingeben"), p), "Label1", 43, 3);
    edtSearch = Place(new QComboBox(p), "edtSearch", 148, 0, 217, 21);
    edtSearch->setEditable(true);
    // The history is kept by the search itself.
    edtSearch->setInsertPolicy(QComboBox::NoInsert);
    // The history offers its entries in a pop-up while typing, but never
    // changes what was typed: an inline completion would fill in the rest of
    // an entry, and a case-blind match would put "ab" in place of a typed
    // "AB" on Enter or when the box loses the focus.
    edtSearch->completer()->setCompletionMode(QCompleter::PopupCompletion);
    edtSearch->completer()->setCaseSensitivity(Qt::CaseSensitive);
    btnSearch = Place(new QPushButton(QStringLiteral("&Suchen / Weitersuchen"), p), "btnSearch",
                      368, -1, 129, 22);

    pageSearch = Place(new QTabWidget(p), "pageSearch", 1, 25, 702, 212);
    pageSearch->tabBar()->setExpanding(false);
    Einfach = new QWidget;
    Einfach->setObjectName(QStringLiteral("Einfach"));
    Erweitert = new QWidget;
    Erweitert->setObjectName(QStringLiteral("Erweitert"));
    pageSearch->addTab(Einfach, QStringLiteral("Einfach"));
    pageSearch->addTab(Erweitert, QStringLiteral("Erweitert"));

    lblBegriffe =
        Place(new QLabel(QStringLiteral("vordefinierte Suchbegriffe"), p), "lblBegriffe", 788, 1);
    lstBegriffe = Place(new QListWidget(p), "lstBegriffe", 785, 16, 138, 218);
    // Sorted as the list shows them: alphabetically, capitals first among equals.
    lstBegriffe->addItems({QStringLiteral("class"), QStringLiteral("FTP"), QStringLiteral("ftp"),
                           QStringLiteral("function"), QStringLiteral("globals"),
                           QStringLiteral("HTTP"), QStringLiteral("http"),
                           QStringLiteral("procedure"), QStringLiteral("var")});

    // Page "Einfach".
    groupRichtung = Place(new QGroupBox(QStringLiteral(" Suchrichtung "), Einfach), "groupRichtung",
                          8, 8, 150, 72);
    auto* direction = new QVBoxLayout(groupRichtung);
    rbVorwaerts = new QRadioButton(QStringLiteral("Vorwärts"), groupRichtung);
    rbVorwaerts->setObjectName(QStringLiteral("rbVorwaerts"));
    rbRueckwaerts = new QRadioButton(QStringLiteral("Rückwärts"), groupRichtung);
    rbRueckwaerts->setObjectName(QStringLiteral("rbRueckwaerts"));
    rbVorwaerts->setChecked(true);
    direction->addWidget(rbVorwaerts);
    direction->addWidget(rbRueckwaerts);
    groupOptionen = Place(new QGroupBox(QStringLiteral(" Suchoptionen "), Einfach), "groupOptionen",
                          170, 8, 300, 120);
    auto* options = new QVBoxLayout(groupOptionen);
    chkGanzesWort = new QCheckBox(QStringLiteral("nur ganze Wörter suchen"), groupOptionen);
    chkGanzesWort->setObjectName(QStringLiteral("chkGanzesWort"));
    chkCursor = new QCheckBox(QStringLiteral("ab Cursorposition suchen"), groupOptionen);
    chkCursor->setObjectName(QStringLiteral("chkCursor"));
    chkSensitive =
        new QCheckBox(QStringLiteral("Groß- / Kleinschreibung unterscheiden"), groupOptionen);
    chkSensitive->setObjectName(QStringLiteral("chkSensitive"));
    chkMarkiert = new QCheckBox(QStringLiteral("nur im markierten Text suchen"), groupOptionen);
    chkMarkiert->setObjectName(QStringLiteral("chkMarkiert"));
    for (QCheckBox* box : {chkGanzesWort, chkCursor, chkSensitive, chkMarkiert})
        options->addWidget(box);

    // Page "Erweitert".
    Label2 = Place(new QLabel(QStringLiteral("Suchergebnisse (Suchbegriff~Position) :"), Erweitert),
                   "Label2", 4, 10);
    Label6 = Place(new QLabel(QStringLiteral("Breite Listeinträge"), Erweitert), "Label6", 204, 4);
    edtScrollbar =
        Place(new QLineEdit(QStringLiteral("500"), Erweitert), "edtScrollbar", 296, 0, 59, 21);
    btnScrollbarOK =
        Place(new QPushButton(QStringLiteral("OK"), Erweitert), "btnScrollbarOK", 359, 1, 25, 20);
    btnEscape = Place(new QPushButton(QStringLiteral("Suche abbrechen"), Erweitert), "btnEscape",
                      387, 1, 101, 20);
    lblFundstellen = Place(new QLabel(Erweitert), "lblFundstellen", 500, 4, 194, 17);
    QFont bold = lblFundstellen->font();
    bold.setBold(true);
    lblFundstellen->setFont(bold);
    lstFundstellen = Place(new TResultList(Erweitert), "lstFundstellen", 0, 28, 694, 156);

    // Wiring.
    connect(btnSearchClose, &QPushButton::clicked, this,
            [this, closeClicked] { platform::RunCommand(window_, closeClicked); });
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { platform::RunCommand(window_, [this] { btnSearchClick(); }); });
    connect(edtSearch->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { platform::RunCommand(window_, [this] { btnSearchClick(); }); });
    connect(btnScrollbarOK, &QPushButton::clicked, this,
            [this] { platform::RunCommand(window_, [this] { btnScrollbarOKClick(); }); });
    connect(btnEscape, &QPushButton::clicked, this, [this] { btnEscapeClick(); });
    // A jump follows a change of the selection; the list marking an entry
    // as current without selecting it (as it does when tabbed into) is none.
    connect(lstFundstellen->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (lstFundstellen->selectedRow() >= 0)
            platform::RunCommand(window_, [this] { lstFundstellenClick(); });
    });
    connect(lstBegriffe, &QListWidget::itemClicked, this,
            [this] { platform::RunCommand(window_, [this] { lstBegriffeClick(); }); });
    connect(lstBegriffe, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        // Enter on a term; a click already searched through itemClicked.
        if (QApplication::mouseButtons() == Qt::NoButton)
            platform::RunCommand(window_, [this] { lstBegriffeClick(); });
    });
    new EventWatcher(this, Einfach, QEvent::Show, [this] { EinfachShow(); });
    new EventWatcher(this, Erweitert, QEvent::Show, [this] { ErweitertShow(); });
    new EventWatcher(this, tabSuche, QEvent::Resize, [this] { LayoutSearchPanel(); });
    new EventWatcher(this, Erweitert, QEvent::Resize, [this] { LayoutSearchPanel(); });
}

void TSearchPanel::LayoutSearchPanel() {
    pageSearch->setGeometry(0, pageSearch->y(),
                            std::max(0, window_->width() - lstBegriffe->width() - 20),
                            pageSearch->height());
    const int left = tabSuche->width() - lstBegriffe->width() - 10;
    lstBegriffe->move(left, lstBegriffe->y());
    lblBegriffe->move(left, lblBegriffe->y());
    // The result list is docked to the bottom of its page.
    const int listHeight = 156;
    const int top = std::max(28, Erweitert->height() - listHeight);
    lstFundstellen->setGeometry(0, top, std::max(0, pageSearch->width() - 4),
                                std::max(0, Erweitert->height() - top));
}

bool TSearchPanel::isShown() const {
    return !pageUnten->isHidden();
}

void TSearchPanel::SetShown(bool shown) {
    pageUnten->setVisible(shown);
    pageUnten->update();
}

void TSearchPanel::FocusSearchText() {
    edtSearch->setFocus();
}

void TSearchPanel::btnSearchClick() {
    if (SimpleSearchMode) SimpleSearch();
    if (ExtendedSearchMode) {
        QPointer<TSearchPanel> self(this);
        if (!ExtendedSearch() || !self) return;
    }
    pageUnten->update();
}

void TSearchPanel::btnScrollbarOKClick() {
    bool ok = false;
    const int width = edtScrollbar->text().trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::runtime_error(
            ("'" + edtScrollbar->text() + "' ist kein gültiger Integerwert").toStdString());
    lstFundstellen->SetScrollWidth(width);
    pageUnten->update();
}

void TSearchPanel::btnEscapeClick() {
    SearchAbortRequested = true;
}

void TSearchPanel::lstFundstellenClick() {
    const int row = lstFundstellen->selectedRow();
    if (row < 0) return;
    // The number after the entry's last "~".
    const qsizetype line = lstFundstellen->results()->LineNumber(row);
    // The caret keeps its column; a line beyond the text goes to the last one.
    synDoc->GotoLineKeepingColumn(static_cast<int>(std::clamp<qsizetype>(line - 1, 0, INT_MAX)));
    synDoc->setFocus();
}

void TSearchPanel::lstBegriffeClick() {
    const QListWidgetItem* item = lstBegriffe->currentItem();
    if (!item) return;
    edtSearch->setEditText(item->text());
    btnSearchClick();
}

void TSearchPanel::EinfachShow() {
    ExtendedSearchMode = false;
    SimpleSearchMode = true;
    pageUnten->update();
}

void TSearchPanel::ErweitertShow() {
    ExtendedSearchMode = true;
    SimpleSearchMode = false;
    pageUnten->update();
}
