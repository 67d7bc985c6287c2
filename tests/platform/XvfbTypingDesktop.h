#pragma once
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>

#include <functional>

#include "CQtContentView.h"
#include "XvfbDesktop.h"

// One window on the private X server whose content view takes keys as a
// person types them, and whose pixels are read back from the screen.
class CXvfbTypingDesktop : public CXvfbDesktop
{
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(view, &release);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Key(c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
    // The window's pixels on the screen once the check holds for them.
    QImage ScreenWhen(const std::function<bool(const QImage&)>& check) { return ClientShotWhen(window, check); }

    CAppWindow* window = nullptr;
    CQtContentView* view = nullptr;
};
