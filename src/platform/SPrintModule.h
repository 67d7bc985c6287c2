#pragma once
#include <QRectF>

class QImage;
class QPrinter;
class QString;
class QWidget;

// The one entry point of the print module (libpigmora_print.so beside the
// executable), which holds everything that needs Qt's print support, so
// that it and its ~1,600 relocations load only once printing is first asked
// for, not with the program. The printer is the module's; the platform holds
// it only as a handle. The version guards against a stale module from
// another build.
struct SPrintModule
{
    int nVersion;
    // A printer at high resolution with the default page format; null when
    // there is none to be had.
    QPrinter* (*NewPrinter)();
    void (*DeletePrinter)(QPrinter* printer);
    bool (*IsValid)(QPrinter* printer);
    // The dialogs, modal, each prepared first by the caller's function.
    // Whether the user accepted.
    bool (*PageSetup)(QPrinter* printer, void (*prepare)(QWidget& dialog));
    bool (*PrintDialog)(QPrinter* printer, void (*prepare)(QWidget& dialog));
    // Pages go as PDF to the file from now on.
    void (*PrintToFile)(QPrinter* printer, const QString& path);
    // The printable area in points.
    QRectF (*PaintRect)(QPrinter* printer);
    // One page with the picture drawn into the rectangle (points from the
    // printable area's corner): whether it printed.
    bool (*PrintPage)(QPrinter* printer, const QImage& picture, const QRectF& onPage);
};

constexpr int kPrintModuleVersion = 1;
constexpr const char* kPrintModuleFile = "libpigmora_print.so";
constexpr const char* kPrintModuleEntry = "PigmoraPrintModule";

// What the module exports under kPrintModuleEntry.
using FPrintModuleEntry = const SPrintModule* (*)();
