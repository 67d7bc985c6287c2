/*
 * Turns a URL string or an absolute path into a QUrl and passes both through one function, which
 * gives it to the test opener if one is set, else to the test log, else to the desktop, and
 * answers 0 or 9.
 */
#include "CQtLauncherService.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

#include "CQtTextSupport.h"
#include "CTestLog.h"
#include "gCString.h"

using QtText::ToQString;

long CQtLauncherService::Open(const QUrl& url)
{
    if (!url.isValid())
        return 9;
    if (m_Opener)
        return m_Opener(url) ? 0 : 9;
    // A check of the running program reads what would have opened; no
    // browser starts on its display.
    if (CTestLog::IsOn())
    {
        CTestLog::Line(("launch " + url.toString(QUrl::FullyEncoded)).toUtf8().constData());
        return 0;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 9;
    return QDesktopServices::openUrl(url) ? 0 : 9;
}

long CQtLauncherService::OpenURL(const gCString& url)
{
    const QUrl parsed(ToQString(url), QUrl::StrictMode);
    // Strict parsing leaves malformed text as an empty URL, which has no scheme; a relative one
    // such as "page.html" stops here too.
    if (parsed.scheme().isEmpty())
        return 9;
    return Open(parsed);
}

long CQtLauncherService::OpenPath(const gCString& path)
{
    if (path.IsEmpty() || path[0] != u'/')
        return 9;
    return Open(QUrl::fromLocalFile(ToQString(path)));
}
