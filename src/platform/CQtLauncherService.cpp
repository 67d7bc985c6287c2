#include "CQtLauncherService.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

#include "gCString.h"
#include "CQtTextSupport.h"

using QtText::ToQString;

long CQtLauncherService::Open(const QUrl& url)
{
    if (!url.isValid())
        return 9;
    if (m_Opener)
        return m_Opener(url) ? 0 : 9;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 9;
    return QDesktopServices::openUrl(url) ? 0 : 9;
}

long CQtLauncherService::OpenURL(const gCString& url)
{
    const QUrl parsed(ToQString(url), QUrl::StrictMode);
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
