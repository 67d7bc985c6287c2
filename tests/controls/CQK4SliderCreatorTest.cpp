// The slider's setup record on its own: what a pane gets before it changes
// single fields, and the copy a slider takes of it.
#include <gtest/gtest.h>

#include <string>

#include "CQK4SliderCreator.h"

namespace slidercreatortest
{
std::string Text(const gCString& s)
{
    // The returned std::string copies the characters, so the result does not depend on how long
    // whatever Ascii() gave back lives.
    return s.Ascii().c_str();
}

TEST(CQK4SliderCreatorTest, ConstructionStoresTheGivenValuesAndTheRestIsEmpty)
{
    struct SCase
    {
        const char* what;
        CQK4SliderCreator record;
        int32_t unitStringID, percent, wholeNumbers;
        float minimum, maximum;
        int32_t liveUpdate;
    };
    const SCase cases[] = {
        {"the defaults: 0 to 1 shown as a whole percentage, live", CQK4SliderCreator(), -1, 1, 1,
         0.0f, 1.0f, 1},
        {"every value given", CQK4SliderCreator(0xB2D0B002, 0, 0, -5.0f, 255.0f, 0),
         int32_t(0xB2D0B002), 0, 0, -5.0f, 255.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The id 0xB2D0B002 is too large for a positive int32_t, so the expected value is written
        // with the same conversion that storing it in a signed field brings.
        EXPECT_EQ(c.record.m_nUnitStringID, c.unitStringID);
        EXPECT_EQ(c.record.m_fPercent, c.percent);
        EXPECT_EQ(c.record.m_fWholeNumbers, c.wholeNumbers);
        EXPECT_FLOAT_EQ(c.record.m_rMinimum, c.minimum);
        EXPECT_FLOAT_EQ(c.record.m_rMaximum, c.maximum);
        EXPECT_EQ(c.record.m_fLiveUpdate, c.liveUpdate);
        EXPECT_TRUE(c.record.m_csTitle.IsEmpty());
        EXPECT_TRUE(c.record.m_csUnit.IsEmpty());
        // The constructor has no argument for this field, nor for the two strings, so they have
        // the same start value in both cases.
        EXPECT_EQ(c.record.m_fCentredBar, 0);
    }
}

TEST(CQK4SliderCreatorTest, AssignmentCopiesEveryFieldAndOwnsItsStrings)
{
    // Together with the lines below, each field gets a value different from its default. A field
    // forgotten by the assignment would keep the default in `copy` and be noticed.
    CQK4SliderCreator source(7, 0, 0, 2.0f, 3.0f, 0);
    source.m_csTitle = gCString(u"Hue");
    source.m_csUnit = gCString(u" deg");
    source.m_fCentredBar = 1;

    CQK4SliderCreator copy;
    CQK4SliderCreator& result = (copy = source);
    EXPECT_EQ(&result, &copy);
    // The source changed and gone afterwards, as a pane's temporary goes.
    source.m_csTitle += u"x";
    // The title was extended in place and the unit is replaced; then the whole record is reset. A
    // copy that shared text with its source would show one of these changes.
    source.m_csUnit = gCString(u"_");
    source = CQK4SliderCreator();

    EXPECT_EQ(copy.m_nUnitStringID, 7);
    EXPECT_EQ(copy.m_fPercent, 0);
    EXPECT_EQ(copy.m_fWholeNumbers, 0);
    EXPECT_FLOAT_EQ(copy.m_rMinimum, 2.0f);
    EXPECT_FLOAT_EQ(copy.m_rMaximum, 3.0f);
    EXPECT_EQ(Text(copy.m_csTitle), "Hue");
    EXPECT_EQ(Text(copy.m_csUnit), " deg");
    EXPECT_EQ(copy.m_fLiveUpdate, 0);
    EXPECT_EQ(copy.m_fCentredBar, 1);
}
} // namespace slidercreatortest
