#pragma once
#include <vector>

#include "CImage.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CLayerManagerImportFace.h"

// The layer manager's image import as tests need it until the layer manager
// imports images itself: it records the images it is given and answers
// m_nResult; answering 0 it adds an empty paint layer just above the active
// one and makes it active, as the import does. Installed for its lifetime;
// the importer installed before comes back afterwards.
class CFakeLayerImporter : public CLayerManagerImportFace
{
public:
    CFakeLayerImporter() : m_pPrevious(m_pInstalled) { m_pInstalled = this; }
    ~CFakeLayerImporter() override { m_pInstalled = m_pPrevious; }
    CFakeLayerImporter(const CFakeLayerImporter&) = delete;
    CFakeLayerImporter& operator=(const CFakeLayerImporter&) = delete;

    long ImportImageToLayer(CLayerManager& layers, CImage* image) override
    {
        m_aImages.push_back(image);
        if (m_nResult)
            return m_nResult;
        const long index = layers.m_nActiveLayer + 1;
        if (long r = layers.AddLayerNoUndo(index, CLayerBase::kLayerPaint))
            return r;
        layers.SetActiveLayer(index);
        return 0;
    }

    std::vector<CImage*> m_aImages;
    long m_nResult = 0;

private:
    CLayerManagerImportFace* m_pPrevious;
};
