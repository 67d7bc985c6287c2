/*
 * Supplies two toolbar icons from pictures in Qt's own resources and leaves the others to the
 * proxied style. standardIcon picks one of the three tables by icon and text direction, and IconOf
 * reads that table's pictures into a single icon holding up to three sizes.
 */
#include "CQtStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

namespace
{
// The pictures the common style gives each extension icon, by size.
struct SIconFile
{
    const char* pName;
    // The size the picture must have; IconOf skips a file that differs.
    int nWidth, nHeight;
};

constexpr SIconFile kHorizontal[] = {{"toolbar-ext-h-8.png", 8, 5},
                                     {"toolbar-ext-h-16.png", 16, 10},
                                     {"toolbar-ext-h-32.png", 32, 20}};
constexpr SIconFile kHorizontalRtl[] = {{"toolbar-ext-h-rtl-8.png", 8, 5},
                                        {"toolbar-ext-h-rtl-16.png", 16, 10},
                                        {"toolbar-ext-h-rtl-32.png", 32, 20}};
constexpr SIconFile kVertical[] = {{"toolbar-ext-v-5.png", 5, 8},
                                   {"toolbar-ext-v-10.png", 10, 16},
                                   {"toolbar-ext-v-20.png", 20, 32}};

QIcon IconOf(const SIconFile (&files)[3])
{
    QIcon icon;
    for (const SIconFile& file : files)
    {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                                QLatin1String(file.pName),
                            QByteArrayLiteral("png"));
        // With detection on, the format given above would be just the first one tried; off, the
        // reader keeps to PNG.
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        // A picture Qt no longer ships leaves the size out, as the base
        // style's icon would.
        if (!picture.isNull() && picture.size() == QSize(file.nWidth, file.nHeight))
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    // With no picture read this is a null icon, not an error.
    return icon;
}
} // namespace

CQtStyle::CQtStyle() = default;

QIcon CQtStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton)
    {
        // Without an option, the application's layout direction decides. The vertical icon has no
        // mirrored set.
        const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        return IconOf(rtl ? kHorizontalRtl : kHorizontal);
    }
    if (icon == SP_ToolBarVerticalExtensionButton)
        return IconOf(kVertical);
    return QProxyStyle::standardIcon(icon, option, widget);
}
