#pragma once
#include <QMargins>
#include <QRect>
#include <QWidget>

class CQtWindow;

// The Qt top-level widget of a CQtWindow: the system's window, the
// controller that hears its closing and miniaturising, and the content view
// that draws the backdrop's off-screen image. Its client area is the
// framework window's client area.
//
// The widget may outlive its framework window for the rest of an event it is
// handling (a window closed from its own close button): the window detaches
// it and disposes of it, which deletes it at once or, inside one of its
// events, once the event loop is back.
class CQtWindowController : public QWidget
{
public:
    // Style bits, as the framework's window styles name them.
    enum
    {
        kTitled = 1,
        kClosable = 2,
        kMiniaturizable = 4,
        kResizable = 8,
        kStandard = kTitled | kClosable | kMiniaturizable | kResizable,
    };

    CQtWindowController(CQtWindow* window, int style);
    ~CQtWindowController() override;

    CQtWindow* Window() const { return m_pWindow; }
    // Hides the widget and lets it go; the controller must not be used
    // afterwards.
    void Dispose();

    // 0 is frameless. Keeps the widget's visibility.
    void SetStyle(int style);
    int Style() const { return m_nStyle; }
    // The style a full-screen window goes back to.
    int m_nOldStyle = kStandard;

    // The client area in global coordinates, whatever the style allows the
    // user.
    void SetContentRect(const QRect& rect);
    // The system's frame around the client area; none while the window
    // system has not framed the window.
    QMargins FrameMargins() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool IsMainWindow() const;

    CQtWindow* m_pWindow;
    int m_nStyle = 0;
    int m_nEventDepth = 0;
};
