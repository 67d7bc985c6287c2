#pragma once

class CImage;
class CLayerManager;

// The layer manager's import of an image as a new paint layer, as the canvas
// calls it.
// The canvas imports through the importer installed here (tests install
// one); without one the layer manager imports the image itself.
class CLayerManagerImportFace
{
public:
    virtual ~CLayerManagerImportFace() = default;

    // Inserts a paint layer holding the image just above the active layer
    // and makes it active: 0; 2 when the image leaves nothing visible (no
    // layer is added); 6 for a missing image or one without pixels; 5 when
    // the layer cannot be made. The image stays the caller's.
    [[nodiscard]] virtual long ImportImageToLayer(CLayerManager& layers, CImage* image) = 0;

    // The installed importer; null when none is.
    static inline CLayerManagerImportFace* m_pInstalled = nullptr;
};
