#include "CQtClipboardService.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include "gCTrySizing.h"

namespace
{
QClipboard* Clipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}
} // namespace

long CQtClipboardService::Put(const std::vector<SFlavour>& flavours)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    auto* data = new QMimeData;
    for (const SFlavour& f : flavours)
        data->setData(
            QString::fromUtf8(f.sType.data(), qsizetype(f.sType.size())),
            QByteArray(reinterpret_cast<const char*>(f.aBytes.data()), qsizetype(f.aBytes.size())));
    clipboard->setMimeData(data, QClipboard::Clipboard); // the clipboard owns it now
    // Under X11 the server refuses the clipboard to a request older than the
    // current owner's; the clipboard then still shows the other program's.
    return clipboard->mimeData(QClipboard::Clipboard) == data ? 0 : 2;
}

long CQtClipboardService::Types(std::vector<std::string>& types)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    types.clear();
    if (const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard))
        for (const QString& format : data->formats())
            types.push_back(format.toStdString());
    return 0;
}

long CQtClipboardService::Data(const std::string& type, std::vector<uint8_t>& bytes)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const QString format = QString::fromUtf8(type.data(), qsizetype(type.size()));
    if (!data || !data->hasFormat(format))
        return 2;
    const QByteArray content = data->data(format);
    return gCTrySizing([&] {
        bytes.assign(reinterpret_cast<const uint8_t*>(content.constData()),
                     reinterpret_cast<const uint8_t*>(content.constData()) + content.size());
    });
}

long CQtClipboardService::RenderPDFPage(const void*, uint64_t, CImageCodecService::CDecodeTarget&)
{
    return 10;
}
