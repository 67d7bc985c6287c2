#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3UIBaseObject.h"
#include "CStickerMapSet.h"
#include "gCFRef.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CBackdrop;
class CQK3FileLocationManager;
class CRoRectWidget;
class CShinyWidget;
class CStickerSheet;
class CWidget;
class gCStream;

// The sticker import dialog: up to eight pictures, one per sticker map, cut
// along a grid of columns (X) and rows (Y) into a sticker sheet file; or a
// sheet file painted back into the maps to be cut again. It is no pane but
// an interface object with a widget tree of its own, a rounded rectangle on
// the main backdrop run as the backdrop's modal widget. The UI manager makes
// it on the first msgStickerImport and keeps it; the maps, the grid and the
// references outlive each opening. Interface thread only.
class CStickerImportDlg : public CQK3UIBaseObject
{
public:
    // The message that opens it.
    static constexpr uint32_t kOpenMessage = 0xFF0010EB;
    // Widget ids: the four characters of each, from the highest byte.
    static constexpr uint32_t kRootID = 0x73746B49;        // stkI
    static constexpr uint32_t kPreviewID = 0x73697070;     // sipp
    static constexpr uint32_t kGridHolderID = 0x73696777;  // sigw
    static constexpr uint32_t kFirstPathFieldID = 0x73697870;
    static constexpr uint32_t kFirstPathTextID = 0x73697074;
    static constexpr uint32_t kFirstMapButtonID = 0x73697062;
    static constexpr uint32_t kColumnsFieldID = 0x73696764; // sigd
    static constexpr uint32_t kRowsFieldID = 0x73696765;    // sige
    static constexpr uint32_t kOKID = 0x73694F4B;           // siOK
    static constexpr uint32_t kCancelID = 0x73694E4F;       // siNO
    static constexpr uint32_t kLoadSheetID = 0x73694C53;    // siLS
    // Texts of the string table.
    static constexpr uint32_t kTitleText = 0xB2D05FEA;
    static constexpr uint32_t kUpperLayerText = 0xB2D05FF4;
    static constexpr uint32_t kLowerLayerText = 0xB2D05FF5;
    static constexpr uint32_t kFirstMapKindText = 0xB2D05FF6;
    static constexpr uint32_t kLoadSheetText = 0xB2D05FFA;
    static constexpr uint32_t kColumnsText = 0xB2D05FFB;
    static constexpr uint32_t kRowsText = 0xB2D05FFC;
    static constexpr uint32_t kCancelText = 0xB2D05E0E;
    static constexpr uint32_t kOKText = 0xB2D05E0F;
    static constexpr uint32_t kNewSheetNameText = 219;
    // Typed grid values are held to this range.
    static constexpr int32_t kMaxTypedGrid = 30;
    // The glow of the path field of the map shown.
    static constexpr long kLitGlow = 180;

    CStickerImportDlg();
    ~CStickerImportDlg() override;

    // kOpenMessage opens the dialog; the grid fields' focus-lost and Return
    // messages take their numbers. 0 for every other message.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Opens the dialog (building its tree the first time): 0, or the
    // building's failure. Nothing without a backdrop.
    long DoStickerImportDialog();
    // Closes it: the tree hidden, no longer modal.
    void CloseDialog();
    long IsOpen() const { return m_fOpen; }
    // Builds the tree once: 0; 5 when a widget or effect cannot be made;
    // the sticker folder's failure (the tree then stays).
    long SetupRoot();
    // One shiny button of the tree.
    long SetupShiny(CShinyWidget* widget, const gCRect& rect, float radius, float depth, uint32_t id,
                    const gCString& text, long textSize, CPixel colour);
    // The empty preview: a soft grey cross. 22 without a preview; 5 when
    // its image cannot be locked.
    long SetPreviewBlank(long flag);
    void ResetFiles();
    // Reads a picture into map `map`. A picture that cannot be read leaves
    // the map as it was and answers 17.
    long LoadImage(gCStream& stream, long map);
    long DeleteImage(long map);

    [[nodiscard]] long ConvertToStickerSheet(CStickerSheet& sheet) { return m_MapSet.ConvertToStickerSheet(sheet); }
    [[nodiscard]] long AddImageToStickerSheet(CStickerSheet& sheet, CImageBase* image, long column, long row, long map)
    {
        return m_MapSet.AddImageToStickerSheet(sheet, image, column, row, map);
    }
    long ImportSticker(CStickerSheet& sheet);
    // Shows map `map` (held to 0..7); an absent map blanks the preview. The
    // grid is drawn again. 22 without a preview.
    long UpdatePreview(long map);
    long DrawGrid();

    // The button actions, as a release over the button runs them.
    long SaveSheet();
    long LoadSheet();
    long ChooseMap(long map);

    // Widget callbacks; the context is the dialog.
    static long DragProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long PathClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ShinyButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    CWidget* Root() const;
    CWidget* Find(uint32_t id) const;
    const CStickerMapSet& MapSet() const { return m_MapSet; }
    CStickerMapSet& MapSet() { return m_MapSet; }
    int32_t Columns() const { return m_MapSet.Columns(); }
    int32_t Rows() const { return m_MapSet.Rows(); }
    const uint8_t* SheetID() const { return m_MapSet.m_aSheetID; }

    gCFRef m_ImageRef;
    gCFRef m_SheetRef;
    gCFRef m_LoadedSheetRef;

protected:
    // Where the dialog lives and asks for files: the running program's
    // main backdrop and file-location manager.
    virtual CBackdrop* MainBackdrop() const;
    virtual CQK3FileLocationManager* FileLocations() const;

private:
    // The number a grid field holds, held to 1..kMaxTypedGrid and written
    // back when it was changed.
    int32_t TakeFieldNumber(uint32_t id);
    void SetFieldNumber(uint32_t id, int32_t value);
    void SetPathText(long map, const gCString& text);
    void LightPathField(long map);
    long RunButton(CShinyWidget* button);
    long BuildTree(CRoRectWidget* root);
    long AddMapRows(CRoRectWidget* root, const gCRect& preview);
    long AddGridFields(CRoRectWidget* root, const gCRect& preview);
    gCString Text(uint32_t id) const;

    CRoRectWidget* m_pRoot = nullptr;
    CStickerMapSet m_MapSet;
    long m_fOpen = 0;
};
