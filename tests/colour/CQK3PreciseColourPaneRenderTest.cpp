#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CImNav.h"
#include "CQK3PreciseColourPane.h"
#include "PreciseColourTestSupport.h"

// The picker and the bar painted for one colour in each of the six painted
// types, pinned against reviewed pictures in tests/data/colour: the picker
// (24 × 24) on the left, the bar (6 × 24) on the right. A missing picture is
// written only when PIGMORA_WRITE_GOLDEN is set, for review.
namespace preciserendertest
{
using namespace precisetest;
using Pane = CQK3PreciseColourPane;

constexpr int32_t kSide = 24;
constexpr int32_t kBarWidth = 6;

// An opaque picture of the size, for the widget.
CImage* Opaque(int32_t width, int32_t height)
{
    auto* image = new CImage(width, height);
    CImNav nav(image);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            nav.Row(r)[c] = CPixel(0xFF000000u);
    return image;
}

void CopyInto(QImage& out, CImage* image, int32_t left)
{
    CImNav nav(image);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t r = 0; r < image->GetHeight(); ++r)
        for (int32_t c = 0; c < image->GetWidth(); ++c)
            out.setPixel(left + c, r, nav.Row(r)[c].Value());
}

class PreciseColourRenderTest : public CPreciseFixture
{
};

TEST_F(PreciseColourRenderTest, EachTypePaintsItsPinnedPickerAndBar)
{
    auto* pane = Make<Pane>();
    const CColourHi::CColourPoint colour = HLS(0.6f, 0.4f, 0.7f);
    ASSERT_EQ(pane->Show(0, 0, At(&colour), nullptr), 0);
    ASSERT_EQ(pane->MainPicker()->SetImage(Opaque(kSide, kSide), 0, 0), 0);
    ASSERT_EQ(pane->VertPicker()->SetImage(Opaque(kBarWidth, kSide), 0, 0), 0);
    const bool write = std::getenv("PIGMORA_WRITE_GOLDEN") != nullptr;
    for (long type = 0; type < 6; ++type)
    {
        SCOPED_TRACE(type);
        ASSERT_EQ(pane->SetPickerType(type), 0);
        QImage shown(kSide + kBarWidth, kSide, QImage::Format_ARGB32);
        ASSERT_NO_FATAL_FAILURE(CopyInto(shown, pane->MainPicker()->Image(), 0));
        ASSERT_NO_FATAL_FAILURE(CopyInto(shown, pane->VertPicker()->Image(), kSide));
        const std::string path =
            std::string(PIGMORA_TEST_DATA) + "/colour/precise-type-" + std::to_string(type) + ".png";
        if (!std::filesystem::exists(path))
        {
            ASSERT_TRUE(write) << "no pinned picture " << path;
            ASSERT_TRUE(shown.save(QString::fromStdString(path), "PNG"));
            continue;
        }
        QImage pinned(QString::fromStdString(path));
        ASSERT_FALSE(pinned.isNull()) << path;
        pinned = pinned.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(pinned.size(), shown.size());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.pixel(x, y), pinned.pixel(x, y)) << x << ", " << y;
    }
}
} // namespace preciserendertest
