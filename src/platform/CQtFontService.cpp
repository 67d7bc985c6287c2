#include "CQtFontService.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <QStringList>

#include "CQtFontFilter.h"
#include "CQtTextFont.h"
#include "CQtTextSupport.h"

namespace
{
using QtText::IsRegularStyle;
using QtText::PlainFamily;
using QtText::ToQString;
using QtText::ToString;

bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The families Qt lists that are not private, each once by its plain name,
// in Qt's order.
QStringList PublicFamilies()
{
    QStringList families;
    QSet<QString> seen;
    for (const QString& listed : QFontDatabase::families())
    {
        if (QFontDatabase::isPrivateFamily(listed))
            continue;
        const QString family = PlainFamily(listed);
        if (!family.isEmpty() && !seen.contains(family))
        {
            seen.insert(family);
            families.append(family);
        }
    }
    return families;
}

// The family Qt draws for the name, at the regular style.
QString DrawnFamily(const QString& name)
{
    return PlainFamily(QFontInfo(QFont(name)).family());
}

// Should faces Qt cannot draw have reached its database all the same (fonts
// read before the filter was in place), another foundry's faces of the
// family Qt chose serve, else DejaVu Sans, which the application ships.
QFont DrawableInstead(const QFont& font)
{
    const QString chosen = PlainFamily(QFontInfo(font).family());
    QStringList candidates;
    for (const QString& listed : QFontDatabase::families())
        if (listed != chosen && PlainFamily(listed) == chosen)
            candidates.append(listed);
    candidates.append(QStringLiteral("DejaVu Sans"));
    for (const QString& candidate : candidates)
    {
        QFont other(font);
        other.setFamily(candidate);
        if (QtText::IsDrawable(other))
            return other;
    }
    return font;
}

// Family names as fontconfig tells them apart: case and spaces aside.
QString Folded(const QString& family)
{
    QString folded;
    for (QChar c : family)
        if (!c.isSpace())
            folded += c.toCaseFolded();
    return folded;
}
} // namespace

CQtFontService::CQtFontService()
{
    (void)CQtFontFilter::Install();
}

long CQtFontService::FontNames(gCArray<gCString>& names)
{
    if (!HaveGuiApplication())
        return 24;
    for (const QString& family : PublicFamilies())
    {
        // The styles of every foundry's faces of the family, once each.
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
    for (const QString& family : PublicFamilies())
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
    if (!QtText::IsDrawable(font))
        font = DrawableInstead(font);
    return std::unique_ptr<CTextFont>(new CQtTextFont(font, size));
}

std::unique_ptr<CTextFont> CQtFontService::MakeFontFromData(const uint8_t* data, uint64_t count,
                                                            double size)
{
    if (!HaveGuiApplication() || !data || count == 0 || count > uint64_t(INT32_MAX))
        return nullptr;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(count));
    const QRawFont raw(bytes, 12);
    if (!QtText::IsDrawable(raw))
        return nullptr;
    // The same bytes join the application's fonts once, however many font
    // objects are made from them. Qt forgets them with its application: a
    // later one has them join anew.
    static QPointer<QCoreApplication> s_pJoined;
    static QHash<QByteArray, QString> s_aFamilies;
    if (s_pJoined.data() != QCoreApplication::instance())
    {
        s_aFamilies.clear();
        s_pJoined = QCoreApplication::instance();
    }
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

long CQtFontService::SubstituteFamily(const gCString& name, gCString& family)
{
    if (!HaveGuiApplication())
        return 24;
    const QString wanted = ToQString(name).trimmed();
    if (wanted.isEmpty())
        return 1;
    const QString drawn = DrawnFamily(wanted);
    // fontconfig answers a name it does not know with its default family,
    // the same for every such name: that is no substitute for this one.
    // The probe is a name no font has.
    const QString fallback = DrawnFamily(QStringLiteral("Pigmora No Such Family 0x5F3A"));
    if (drawn.isEmpty() || (drawn == fallback && Folded(drawn) != Folded(wanted)))
        return 1;
    family = ToString(drawn);
    return 0;
}
