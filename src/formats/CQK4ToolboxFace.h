#pragma once
#include <cstdint>

class CQK4CreatePresetData;
class gCStream;
class gCString;

// The toolbox as the libraries below the workbench call it: the painting
// file's writer and reader (its block), the colour panes, the command
// system and the guides. The workbench library makes the one toolbox, which
// the UI manager adopts under kManagerKey; while it lives it is also the
// installed one, for callers without a UI manager at hand.
class CQK4ToolboxFace
{
public:
    virtual ~CQK4ToolboxFace() = default;

    // The toolbox while it exists; null before and after.
    static CQK4ToolboxFace* Installed() { return m_pInstalled; }

    // Whether anything is kept in it.
    virtual long HasContent() const = 0;
    // Keeps a copy of the painting's layer of the index. 0 or a code.
    [[nodiscard]] virtual long AddLayer(long layer) = 0;
    // Shows the swatch of the unique id (of the set) on the board; one that
    // is there already stays as it is. A toolbox without a board pins
    // nothing. 0 or a code.
    virtual long PinSwatchToBoard(long, long) { return 0; }
    // Whether the swatch of the unique id is on the board (1 or 0), and
    // taking it off. 0 or a code.
    virtual long IsSwatchOnBoard(long) const { return 0; }
    virtual long UnpinSwatchFromBoard(long) { return 0; }
    // Keeps a custom colour picker, named by its category folder's name and
    // its file's name. 0, or 24 when the toolbox refuses it.
    virtual long AddCustomPicker(const gCString&, const gCString&) { return 0; }
    // Keeps a tool preset of the tool command by its category and name,
    // with a copy of its icon. 0, or 24 when the toolbox refuses it.
    virtual long AddPresetObject(const CQK4CreatePresetData&, long) { return 24; }
    // The unique id of the first preset object of the tool command with
    // exactly that category and name; 0 when none.
    virtual uint32_t PresetObjectUID(long, const gCString&, const gCString&) const { return 0; }
    // Every object of the unique id goes; with notify the interface hears
    // of it. 0.
    virtual long RemoveUserObject(uint32_t, long) { return 0; }
    // The preset object of the unique id follows its file to a new category
    // and name, and the interface hears of it. 0.
    virtual long RenamePresetObject(uint32_t, const gCString&, const gCString&) { return 0; }
    // What the toolbox commands ask: keep the toolbox in a file the user
    // chooses, read one back, empty it (asking first with 1), and keep a
    // copy of the tracing image. 0 or a code; a toolbox without these does
    // nothing.
    virtual long SaveToolbox() { return 0; }
    virtual long LoadToolbox() { return 0; }
    virtual long ClearToolbox(long) { return 0; }
    virtual long AddTracingImage() { return 0; }
    // Keeps the reference panel, respectively the stencil, of the unique
    // id. 0 or a code.
    virtual long AddReference(uint32_t, long) { return 0; }
    virtual long AddStencil(uint32_t, long) { return 0; }
    // The toolbox's block of a painting file, or the whole toolbox file
    // (toolboxFile non-zero), written at the stream's position; and read
    // back, replacing the content. 0 or a code.
    virtual long WritePersistencyData(gCStream*, long) { return 0; }
    virtual long ParsePersistencyData(gCStream*) { return 0; }

    static constexpr uint32_t kManagerKey = 0x74626F78; // 'tbox'

protected:
    static inline CQK4ToolboxFace* m_pInstalled = nullptr;
};
