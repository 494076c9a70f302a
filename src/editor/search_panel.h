#pragma once

#include <QObject>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TResultList;

namespace platform {
class EditorControl;
class SearchEngine;
}  // namespace platform

// The search panel's components, under the names the window gives them.
struct TSearchPanelWidgets {
    // The tab set docked to the bottom of the window, with its single page "Suche".
    QTabWidget* pageUnten = nullptr;
    QWidget* tabSuche = nullptr;
    QPushButton* btnSearchClose = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* edtSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QTabWidget* pageSearch = nullptr;
    QWidget* Einfach = nullptr;
    QWidget* Erweitert = nullptr;
    QLabel* lblBegriffe = nullptr;
    QListWidget* lstBegriffe = nullptr;
    QGroupBox* groupRichtung = nullptr;
    QRadioButton* rbVorwaerts = nullptr;
    QRadioButton* rbRueckwaerts = nullptr;
    QGroupBox* groupOptionen = nullptr;
    QCheckBox* chkGanzesWort = nullptr;
    QCheckBox* chkCursor = nullptr;
    QCheckBox* chkSensitive = nullptr;
    QCheckBox* chkMarkiert = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* edtScrollbar = nullptr;
    QPushButton* btnScrollbarOK = nullptr;
    QPushButton* btnEscape = nullptr;
    QLabel* lblFundstellen = nullptr;
    TResultList* lstFundstellen = nullptr;
    // The lower pane's search engine.
    platform::SearchEngine* synSearch = nullptr;
};

// The search panel: the simple search finds the next occurrence in the
// lower pane, the extended search lists every occurrence with its line.
// Which of the two runs is kept in the process-wide search modes, which
// the pages "Einfach" and "Erweitert" set when shown.
class TSearchPanel : public QObject, private TSearchPanelWidgets {
  public:
    // Builds the panel, hidden, as a child of `parent`. `window` is the
    // window it lays itself out in and shows its messages over; `pane` is
    // the text it searches; `closeClicked` runs on the button "Quit".
    TSearchPanel(QWidget* window, QWidget* parent, platform::EditorControl& pane,
                 std::function<void()> closeClicked);

    const TSearchPanelWidgets& widgets() const { return *this; }

    bool isShown() const;
    // Shows or hides the panel.
    void SetShown(bool shown);
    // Puts the focus into the search text.
    void FocusSearchText();
    // Stretches the option tabs and the result list to the window's width.
    void LayoutSearchPanel();

    // The panel's commands.
    void btnSearchClick();
    void btnScrollbarOKClick();
    void btnEscapeClick();
    void lstFundstellenClick();
    void lstBegriffeClick();
    void EinfachShow();
    void ErweitertShow();

  private:
    void SimpleSearch();
    bool ExtendedSearch();

    QWidget* window_;
    platform::EditorControl* synDoc;
};
