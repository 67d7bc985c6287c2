#include "CQtFontService.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include "CQtTextFont.h"
#include "CQtTextSupport.h"

namespace
{
using QtText::IsRegularStyle;
using QtText::ToQString;
using QtText::ToString;

bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

long CQtFontService::FontNames(gCArray<gCString>& names)
{
    if (!HaveGuiApplication())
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

long CQtFontService::FamilyNames(gCArray<gCString>& names)
{
    if (!HaveGuiApplication())
        return 24;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            if (long r = names.Add(ToString(family)))
                return r;
    return 0;
}

std::unique_ptr<CTextFont> CQtFontService::MakeFont(const gCString& family, long bold, long italic,
                                                    double size)
{
    if (!HaveGuiApplication())
        return nullptr;
    QFont font(ToQString(family));
    font.setBold(bold != 0);
    font.setItalic(italic != 0);
    return std::unique_ptr<CTextFont>(new CQtTextFont(font, size));
}

std::unique_ptr<CTextFont> CQtFontService::MakeFontFromData(const uint8_t* data, uint64_t count,
                                                            double size)
{
    if (!HaveGuiApplication() || !data || count == 0 || count > uint64_t(INT32_MAX))
        return nullptr;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(count));
    const QRawFont raw(bytes, 12);
    if (!raw.isValid())
        return nullptr;
    // The same bytes join the application's fonts once, however many font
    // objects are made from them.
    static QHash<QByteArray, QString> s_aFamilies;
    auto known = s_aFamilies.constFind(bytes);
    if (known == s_aFamilies.constEnd())
    {
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return nullptr;
        known = s_aFamilies.insert(bytes, families.first());
    }
    QFont font(known.value());
    font.setStyleName(raw.styleName());
    font.setWeight(QFont::Weight(raw.weight()));
    font.setStyle(raw.style());
    return std::unique_ptr<CTextFont>(new CQtTextFont(font, size));
}

std::unique_ptr<CTextFont> CQtFontService::MakeSystemFont(const gCString& name, double size)
{
    return MakeFont(name, 0, 0, size);
}
