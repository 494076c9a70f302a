#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace platform {
class EditorControl;
}

// The "&Plugins" menu: one item per DLL or EXE plug-in in the plugins
// folder. A DLL plug-in replaces the lower pane's selection with the text it
// returns; an EXE plug-in is started with the window caption.
class TPluginMenu : public QObject {
  public:
    enum class Kind { Dll, Exe };

    // The items go into `menu` and belong to `window`, whose caption EXE
    // plug-ins receive and over which messages are shown.
    TPluginMenu(QWidget* window, QMenu* menu, platform::EditorControl& pane);

    // Adds an item for every file of the plugins folder that matches `mask`.
    // Throws when a file name gives no valid or no new item name; the items
    // made so far stay.
    void ScanPlugins(const QString& mask, Kind kind);
    // Runs the plug-in of an item.
    void PluginMenuClick(QAction* item);

  private:
    QWidget* window_;
    QMenu* menu_;
    platform::EditorControl& pane_;
};
