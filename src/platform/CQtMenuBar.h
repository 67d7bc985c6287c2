#pragma once
#include <QMenuBar>
#include <QString>

// The main window's menu bar. Its menus are CQtMenus; an item of its own
// (one without a menu) is validated, with menu id -1, when the bar is
// pressed, and runs through the application glue when chosen. The Alt key
// stays the painting's: alone it never moves the keyboard into the bar, and
// titles carry no mnemonics. The window that holds the bar gives it its
// place (CQtWindowController::SetMenuBar).
class CQtMenuBar : public QMenuBar
{
public:
    CQtMenuBar();
    ~CQtMenuBar() override;

    // The items' rectangles, in the top-level window, for the test log (when
    // it is on and they changed since the last time); after the bar has laid
    // itself out.
    void LogItemsLater();
    // While held, a change of the items is kept back from the window, which
    // hears of all of them at the last release (CMenuService::HoldBarChanges).
    void HoldChanges();
    void ReleaseChanges();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void LogItems();
    void TellWindow();

    QString m_sLogged;
    bool m_fLogPending = false;
    int m_nHeld = 0;
    bool m_fChangedWhileHeld = false;
};
