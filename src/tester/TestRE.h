// Pexamo's main window: an expression with its modifiers and groups, an input text, the
// sub-matches of the last match, and the buttons that search, mark every match and copy the
// expression in delimited form.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "regex/regex_engine.h"
#include "tester/engine_text.h"
#include "tester/referenz.h"
#include "tester/search_job.h"
#include "tester/widgets.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QThread;

namespace tester {

class TfmTestRE : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfmTestRE(QWidget* parent = nullptr);
    ~TfmTestRE() override;

    // The error box of the window ("Quorrel", an error icon). Tests replace it so that it
    // never blocks; nullptr restores the standard box.
    using ErrorBoxFunction = std::function<void(QWidget* parent, const QString& text)>;
    static void SetErrorBox(ErrorBoxFunction box);
    static void ShowError(QWidget* parent, const QString& text);

    // Searches still running on worker threads, abandoned ones included. The program ends
    // without waiting for them.
    static int RunningSearches();

    // The input box shows the red marks of "&Alle Suchen".
    static bool MarksShown;

    // --- controls -------------------------------------------------------------------------
    QGroupBox* gbModifiers;
    QLabel* lblRegExprUnbalancedBrackets;
    QCheckBox* chkModifierI;
    QCheckBox* chkModifierM;
    QCheckBox* chkModifierS;
    QCheckBox* chkModifierX;
    QCheckBox* chkModifierG;
    TMemo* edRegExpr;
    QComboBox* cbSubExprs;
    QPushButton* Button2;  // "&Suchen"
    QPushButton* Button3;  // "&Weitersuchen"
    QPushButton* Button4;  // "&Alle Suchen"
    QLineEdit* steuerzeichenChar;
    QPushButton* Button5;  // "In Zwis&chenablage"
    QPlainTextEdit* copyMemo;
    QGroupBox* GroupBox1;
    TMemo* edInputString;
    QComboBox* cbSubStrs;
    QPushButton* Button6;  // "Kurze &Referenz"
    QPushButton* Button7;  // "Info"
    QPushButton* Button1;  // "Ende"
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QMenu* PopupMenu1;
    QAction* ausschneiden;
    QAction* kopieren;
    QAction* einfuegen;
    QAction* loeschen;
    QAction* Allesmarkieren1;

    // Item data of both drop-down lists: the packed datum (start + length * 65536) under
    // Qt::UserRole, the full 1-based start and length under these roles.
    static constexpr int StartRole = Qt::UserRole + 1;
    static constexpr int LengthRole = Qt::UserRole + 2;

    bool ReferenceOpen = false;
    TfmReferenz* Reference() const { return reference_; }
    bool SearchRunning() const { return job_ != nullptr; }
    TRegexEngine& Engine() { return *engine_; }

    // --- behaviour ------------------------------------------------------------------------
    void ShowModifiers();
    void CheckBrackets(bool withPosition);
    void SelectGroupAtCaret();
    void RunSearch(bool continuing);
    void MarkAll();
    void ShowSubMatch();
    void CopyDelimited();
    void WMDropFiles(const QStringList& files);
    // Stops a running search at once; its result is dropped.
    void CancelSearch();
    // Called by the reference window when it closes.
    void ReferenceClosed();

    // --- handlers -------------------------------------------------------------------------
    void chkModifierIClick();
    void chkModifierSClick();
    void chkModifierMClick();
    void chkModifierXClick();
    void chkModifierGClick();
    void edRegExprChange();
    void lblRegExprUnbalancedBracketsDblClick();
    void edRegExprClick();
    void edRegExprKeyDown();
    void cbSubExprsClick(int index);
    void cbSubStrsClick(int index);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void edInputStringChange();
    void PopupMenu1Popup();
    void ausschneidenClick();
    void kopierenClick();
    void einfuegenClick();
    void loeschenClick();
    void Allesmarkieren1Click();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void StartJob(std::shared_ptr<TSearchJob> job);
    void AbandonJob();
    void FinishJob();
    void ShowSearchResult(TSearchJob& job);
    void ShowMarkResult(TSearchJob& job);
    void SetStatus(const QString& state, const QString& message);
    void SelectInput(int boxStart, int boxLength);
    void SelectInExpression(int start1, int length);
    // Selects (start, length) of the expression box, cut at its end, and focuses the box.
    void SelectBoxRange(std::pair<int, int> range);
    void LoadInputFile(const QString& fileName);
    void ApplyModifier(int number, bool on);
    void PlaceReference();

    std::shared_ptr<TRegexEngine> engine_;
    uint32_t modifiers_ = TRegexEngine::DefaultModifiers;
    std::shared_ptr<TSearchJob> job_;
    QThread* jobThread_ = nullptr;
    std::shared_ptr<const TEngineText> lastSubject_;   // text of the engine's stored subject
    std::shared_ptr<const TEngineText> subMatchText_;  // text behind the cbSubStrs items
    TEngineText expression_;                           // the expression plus one space
    TMarkHighlighter* marks_;
    QPointer<TfmReferenz> reference_;
    bool clearingMarks_ = false;
};

}  // namespace tester
