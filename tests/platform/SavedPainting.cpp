/*
 * Builds a document in memory, lets the caller paint its last layer and saves it as a project,
 * with a Qt application and image codecs set up first.
 */
#include "SavedPainting.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "CImageCodecService.h"
#include "CLayer.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"

void SaveOneLayerPainting(const std::filesystem::path& file, const char16_t* name, int32_t width, int32_t height,
                          const std::function<void(CLayer&)>& paint)
{
    // QApplication keeps a reference to argc, so the variable must outlive it.
    int argc = 1;
    QApplication application(argc, g_argv);
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs(&codecs);
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    CPaintingDoubles painting;
    ASSERT_EQ(painting.MakeDocument(width, height), 0);
    auto* layer = dynamic_cast<CLayer*>(painting.m_Layers.Layer(painting.m_Layers.m_aLayers.GetSize() - 1));
    ASSERT_NE(layer, nullptr);
    paint(*layer);
    // A fatal assertion inside `paint` returns only from that callable; without this check a
    // half-painted layer would still be saved.
    if (::testing::Test::HasFatalFailure())
        return;
    CProjectInfo request;
    request.m_csName = gCString(name);
    request.m_refFile = gCFRef(gCString(file.c_str()));
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
    gCFTypeList::ClearOSImageTypeList();
}
