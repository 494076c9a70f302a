// The search panel: simple and extended search.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <QScrollBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/search_engine.h"
#include "platform/shell_open.h"

namespace {

// How long the extended search compares before the window gets to answer.
constexpr qint64 kSliceMs = 8;
// Work between two looks at the clock: bytes compared, hits collected.
constexpr qsizetype kScanBudget = 64 * 1024;
constexpr std::size_t kScanMaxHits = 512;
// Entries handed to the result list at a time.
constexpr qsizetype kFlushEntries = 2048;

// Calls back on chosen events of a widget.
class EventWatcher : public QObject {
  public:
    EventWatcher(QObject* target, QEvent::Type type, std::function<void()> handler)
        : QObject(target), type_(type), handler_(std::move(handler)) {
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

// The result list with a fixed horizontal scroll width in pixels: entries
// wider than that can be scrolled to, the rest is cut off.
class TResultList : public QListWidget {
  public:
    explicit TResultList(QWidget* parent) : QListWidget(parent) {
        setUniformItemSizes(true);
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setProperty("scrollWidth", 0);
    }
    void SetScrollWidth(int pixels) {
        setProperty("scrollWidth", pixels);
        updateGeometries();
    }

  protected:
    void updateGeometries() override {
        QListWidget::updateGeometries();
        const int extent = property("scrollWidth").toInt();
        QScrollBar* bar = horizontalScrollBar();
        bar->setRange(0, std::max(0, extent - viewport()->width()));
        bar->setPageStep(viewport()->width());
    }
};

void Guarded(QWidget* window, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        platform::ShowError(window, QString::fromUtf8(e.what()));
    }
}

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

void SimpleSearch(TfrmViewer& w) {
    w.synSearch->Attach(w.synDoc);
    const QString text = w.edtSearch->currentText();
    w.edtSearch->addItem(text);
    // addItem may take over the edit text of an empty list: keep what was typed.
    w.edtSearch->setEditText(text);

    platform::SearchOptions options = 0;
    if (w.chkSensitive->isChecked()) options |= platform::ssoMatchCase;
    if (w.chkGanzesWort->isChecked()) options |= platform::ssoWholeWord;
    if (w.rbRueckwaerts->isChecked()) options |= platform::ssoBackwards;
    if (w.chkCursor->isChecked()) options |= platform::ssoEntireScope;
    if (w.chkMarkiert->isChecked()) options |= platform::ssoSelectedOnly;

    if (w.synSearch->SearchReplace(text, QString(), options) == 0) {
        platform::Beep();
        platform::ShowMessage(&w, QStringLiteral("Kein weiterer Suchwert vorhanden"));
    }
}

// One result entry: the line text, "~" and the line number, built in one allocation.
QString MakeEntry(QStringDecoder& decoder, QByteArrayView line, qsizetype number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto count = static_cast<qsizetype>(end - digits);
    QString entry(decoder.requiredSpace(line.size()) + 1 + count, Qt::Uninitialized);
    QChar* out = decoder.appendToBuffer(entry.data(), line);
    *out++ = QLatin1Char('~');
    for (const char* d = digits; d != end; ++d) *out++ = QLatin1Char(*d);
    entry.truncate(out - entry.constData());
    return entry;
}

// Lists every occurrence. False when the search was aborted (or its window
// went away, or the document was replaced as a whole): the command then ends
// at once.
bool ExtendedSearch(TfrmViewer& w) {
    const QString text = w.edtSearch->currentText();
    if (text.isEmpty()) {
        platform::ShowMessage(&w, QStringLiteral("Kein Suchwert eingegeben!"));
    } else {
        using S = QsciScintillaBase;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        w.edtSearch->addItem(text);
        w.edtSearch->setEditText(text);

        // The search reads the pane's own buffer while the text stays as it
        // was; just before an edit changes it, the part still to be searched
        // is copied, so the search goes on over the text as it was at its
        // start. A wholesale replacement (another file loaded, the document
        // cleared) gives no such notice: the search then ends, since the
        // text it lists is gone.
        QPointer<platform::EditorControl> pane(w.synDoc);
        auto livePointer = [&] {
            return reinterpret_cast<const char*>(pane->SendScintilla(S::SCI_GETCHARACTERPOINTER));
        };
        const quint64 version = pane->contentVersion();
        const char* live = livePointer();
        platform::OccurrenceScanner scanner(
            QByteArrayView(live, live ? pane->SendScintilla(S::SCI_GETLENGTH) : 0));
        QByteArray own;
        bool onOwnCopy = false;
        auto takeOwnCopy = [&] {
            if (onOwnCopy) return;
            const qsizetype from = scanner.keepFrom();
            own = QByteArray(live + from, scanner.size() - from);
            scanner.Rebind(own.constData(), from);
            onOwnCopy = true;
        };
        const long eventMask = pane->SendScintilla(S::SCI_GETMODEVENTMASK);
        const long wantedMask = eventMask | S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE;
        if (wantedMask != eventMask) pane->SendScintilla(S::SCI_SETMODEVENTMASK, wantedMask);
        const QMetaObject::Connection beforeEdit = QObject::connect(
            pane, &QsciScintillaBase::SCN_MODIFIED, pane,
            [&](int, int type, const char*, int, int, int, int, int, int, int) {
                if (type & (S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE)) takeOwnCopy();
            });
        struct Cleanup {
            QPointer<platform::EditorControl>& pane;
            QMetaObject::Connection connection;
            long eventMask, wantedMask;
            ~Cleanup() {
                QObject::disconnect(connection);
                if (pane && pane->SendScintilla(S::SCI_GETMODEVENTMASK) == wantedMask)
                    pane->SendScintilla(S::SCI_SETMODEVENTMASK, eventMask);
                QApplication::restoreOverrideCursor();
            }
        } cleanup{pane, beforeEdit, eventMask, wantedMask};

        w.lstFundstellen->clear();

        QPointer<TfrmViewer> self(&w);
        QPointer<QListWidget> list(w.lstFundstellen);
        std::vector<platform::OccurrenceScanner::Hit> hits;
        hits.reserve(kScanMaxHits);
        QStringList pending;
        QByteArray needle = text.toUtf8();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        qsizetype entryLine = -1;  // line start of the cached entry
        QString entry;
        QElapsedTimer clock;

        // Whatever ran in between (a slot of the list, a command during a
        // pause) may have closed the window or replaced the text.
        auto stillValid = [&]() -> bool {
            if (!self || app::Ending || !pane) return false;
            if (!onOwnCopy) {
                if (pane->contentVersion() != version) return false;
                // Unchanged text, but the buffer may have moved.
                live = livePointer();
                scanner.Rebind(live, 0);
            }
            return true;
        };
        // Hands the found entries to the list. Done often, so that the time
        // it takes counts towards the slice between two pauses.
        auto flush = [&]() -> bool {
            if (pending.isEmpty()) return true;
            if (list) list->addItems(pending);
            pending.clear();
            return stillValid();
        };
        // Lets the window answer; then looks at the abort request, the text
        // and the search text again.
        auto deliver = [&]() -> bool {
            if (!flush()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!stillValid()) return false;
            if (SearchAbortRequested) {
                SearchAbortRequested = false;
                return false;
            }
            needle = w.edtSearch->currentText().toUtf8();
            clock.restart();
            return true;
        };

        bool more = scanner.size() > 0;
        // A pending abort request ends the search at its first position.
        if (more && !deliver()) return false;
        while (more) {
            hits.clear();
            more = scanner.Scan(needle, kScanBudget, hits, kScanMaxHits);
            for (const auto& hit : hits) {
                if (hit.lineStart != entryLine) {
                    entryLine = hit.lineStart;
                    entry = MakeEntry(decoder, scanner.LineOf(hit), hit.line);
                }
                pending << entry;
            }
            if (pending.size() >= kFlushEntries && !flush()) return false;
            if (more && clock.elapsed() >= kSliceMs && !deliver()) return false;
        }
        // The whole text has been searched: a change made by a slot of the
        // list from here on no longer matters.
        if (list && !pending.isEmpty()) list->addItems(pending);
        if (!self || app::Ending) return false;
    }
    w.synDoc->setFocus();
    w.synDoc->SelectCharacters(0, 0);
    w.lblFundstellen->setText(QString::number(w.lstFundstellen->count()) +
                              QStringLiteral(" Fundstellen"));
    return true;
}

}  // namespace

void TfrmViewer::CreateSearchPanel() {
    synSearch = new platform::SearchEngine(this);
    synSearch->setObjectName(QStringLiteral("synSearch"));

    QWidget* p = tabSuche;
    btnSearchClose =
        Place(new QPushButton(QStringLiteral("Quit"), p), "btnSearchClose", 4, -1, 33, 22);
    Label1 = Place(new QLabel(QStringLiteral("Suchbegriff eingeben"), p), "Label1", 43, 3);
    edtSearch = Place(new QComboBox(p), "edtSearch", 148, 0, 217, 21);
    edtSearch->setEditable(true);
    // The history is kept by the search itself.
    edtSearch->setInsertPolicy(QComboBox::NoInsert);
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
            [this] { Guarded(this, [this] { btnSearchCloseClick(); }); });
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnSearchClick(); }); });
    connect(edtSearch->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Guarded(this, [this] { btnSearchClick(); }); });
    connect(btnScrollbarOK, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnScrollbarOKClick(); }); });
    connect(btnEscape, &QPushButton::clicked, this, [this] { btnEscapeClick(); });
    connect(lstFundstellen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) Guarded(this, [this] { lstFundstellenClick(); });
    });
    connect(lstBegriffe, &QListWidget::itemClicked, this,
            [this] { Guarded(this, [this] { lstBegriffeClick(); }); });
    connect(lstBegriffe, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        // Enter on a term; a click already searched through itemClicked.
        if (QApplication::mouseButtons() == Qt::NoButton)
            Guarded(this, [this] { lstBegriffeClick(); });
    });
    new EventWatcher(Einfach, QEvent::Show, [this] { EinfachShow(); });
    new EventWatcher(Erweitert, QEvent::Show, [this] { ErweitertShow(); });
    new EventWatcher(tabSuche, QEvent::Resize, [this] { LayoutSearchPanel(); });
    new EventWatcher(Erweitert, QEvent::Resize, [this] { LayoutSearchPanel(); });
}

void TfrmViewer::LayoutSearchPanel() {
    if (!pageSearch) return;
    pageSearch->setGeometry(0, pageSearch->y(), std::max(0, width() - lstBegriffe->width() - 20),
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

void TfrmViewer::mnuSuchenClick() {
    if (!pageUnten->isHidden()) {
        pageUnten->hide();
        pageUnten->update();
        synDoc->update();
        update();
        RefreshPanels();
    } else {
        pageUnten->show();
        pageUnten->update();
        synDoc->update();
        update();
        RefreshPanels();
        edtSearch->setFocus();
    }
    FormResize();
}

void TfrmViewer::btnSearchCloseClick() {
    mnuSuchenClick();
    RefreshPanels();
}

void TfrmViewer::btnSearchClick() {
    if (SimpleSearchMode) SimpleSearch(*this);
    if (ExtendedSearchMode) {
        QPointer<TfrmViewer> self(this);
        if (!ExtendedSearch(*this) || !self) return;
    }
    pageUnten->update();
}

void TfrmViewer::btnScrollbarOKClick() {
    bool ok = false;
    const int width = edtScrollbar->text().trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::runtime_error(
            ("'" + edtScrollbar->text() + "' ist kein gültiger Integerwert").toStdString());
    static_cast<TResultList*>(lstFundstellen)->SetScrollWidth(width);
    pageUnten->update();
}

void TfrmViewer::btnEscapeClick() {
    SearchAbortRequested = true;
}

void TfrmViewer::lstFundstellenClick() {
    const QListWidgetItem* item = lstFundstellen->currentItem();
    if (!item) return;
    const QString text = item->text();
    bool ok = false;
    const int line = text.mid(text.lastIndexOf(QLatin1Char('~')) + 1).toInt(&ok, 10);
    if (!ok) return;
    using S = QsciScintillaBase;
    // The caret keeps its column; a line beyond the text goes to the last one.
    const long lines = synDoc->SendScintilla(S::SCI_GETLINECOUNT);
    const long target = std::clamp<long>(line - 1, 0, lines - 1);
    const long column =
        synDoc->SendScintilla(S::SCI_GETCOLUMN, synDoc->SendScintilla(S::SCI_GETCURRENTPOS));
    const long position =
        synDoc->SendScintilla(S::SCI_FINDCOLUMN, static_cast<unsigned long>(target), column);
    synDoc->SendScintilla(S::SCI_GOTOPOS, position);
    synDoc->setFocus();
}

void TfrmViewer::lstBegriffeClick() {
    const QListWidgetItem* item = lstBegriffe->currentItem();
    if (!item) return;
    edtSearch->setEditText(item->text());
    btnSearchClick();
}

void TfrmViewer::EinfachShow() {
    ExtendedSearchMode = false;
    SimpleSearchMode = true;
    pageUnten->update();
}

void TfrmViewer::ErweitertShow() {
    ExtendedSearchMode = true;
    SimpleSearchMode = false;
    pageUnten->update();
}
