#pragma once

#include "CClipboardService.h"

// The system clipboard through Qt's QClipboard: one QMimeData whose formats
// are the flavours. Under X11 Qt offers "text/plain" to other programs as
// UTF8_STRING, STRING and TEXT too, and lists a program's UTF8_STRING,
// STRING and TEXT as "text/plain". Without a Qt GUI application there is no
// clipboard to reach. Qt here reads no PDF, so PDF pages are not offered.
// Under X11 taking the clipboard needs a recent server time, which Qt learns
// from the events of the program's windows (the click or key that asked for
// the copy); without one Put answers 2.
class CQtClipboardService : public CClipboardService
{
public:
    long Put(const std::vector<SFlavour>& flavours) override;
    long Types(std::vector<std::string>& types) override;
    long Data(const std::string& type, std::vector<uint8_t>& bytes) override;
    // 10: no PDF reader.
    long RenderPDFPage(const void* data, uint64_t size,
                       CImageCodecService::CDecodeTarget& target) override;
    long WritePDFPage(const CImageCodecService::SPixels& pixels, std::vector<uint8_t>& pdf) override;
};
