#include "CQtFontService.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace
{
bool IsRegularStyle(const QString& style)
{
    static const char* const kRegular[] = {"Regular", "Normal", "Book", "Roman"};
    for (const char* name : kRegular)
        if (style.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return style.isEmpty();
}

gCString ToString(const QString& text)
{
    gCString result;
    result.CopySystemString(reinterpret_cast<const char16_t*>(text.utf16()), long(text.size()));
    return result;
}
} // namespace

long CQtFontService::FontNames(gCArray<gCString>& names)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 24;
    for (const QString& family : QFontDatabase::families())
    {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        QStringList styles = QFontDatabase::styles(family);
        if (styles.isEmpty())
            styles.append(QString());
        for (const QString& style : styles)
        {
            const QString name = IsRegularStyle(style) ? family : family + u' ' + style;
            if (long r = names.Add(ToString(name)))
                return r;
        }
    }
    return 0;
}
