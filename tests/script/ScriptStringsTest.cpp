// What scripts tell the painter is read from the string table: the question
// before a script writes a file, the error boxes' titles and frames, and the
// interpreter's reports follow the language the table holds.
#include <gtest/gtest.h>

#include "CScriptFileConsent.h"
#include "ScriptStrings.h"
#include "ScriptTestSupport.h"

namespace
{
using ScriptStringsTest = ScriptTest;

// The loop takes the ids from kWriteQuestion to kFunctionTypeInvalid as one unbroken run, so a
// number in that range without a text fails here. The failures don't stop the loop, and each
// prints its id.
TEST_F(ScriptStringsTest, EveryTextAScriptShowsIsInTheShippedTable)
{
    ASSERT_EQ(m_StringsApp.m_nLoaded, 0);
    for (uint32_t id = ScriptStrings::kWriteQuestion; id <= ScriptStrings::kFunctionTypeInvalid; ++id)
        EXPECT_FALSE(ScriptStrings::Text(id).IsEmpty()) << id;
    // The fields the code puts its values between.
    EXPECT_EQ(Text(ScriptStrings::Text(ScriptStrings::kWriteQuestion, 4)),
              "\".@Allow this script to write files until it ends?");
    // Fields are the pieces between the bars of an entry, counted from 0, so index 1 is the piece
    // after the first bar.
    EXPECT_EQ(Text(ScriptStrings::Text(ScriptStrings::kErrorPlace, 1)), "  String: ");
    EXPECT_EQ(Text(ScriptStrings::Text(ScriptStrings::kArrayIndex, 1)), ": Bad array subscript: ");
}

TEST_F(ScriptStringsTest, TheWriteQuestionAndAFailingLinesReportFollowTheTable)
{
    gCStringTable& table = m_StringsApp.m_Table;
    // An ASSERT in here leaves only the lambda: the test goes on after a failed replacement.
    const auto replace = [&](uint32_t id, const char16_t* text)
    {
        ASSERT_EQ(table.RemoveEntry(id), 0);
        ASSERT_EQ(table.AddEntry(id, gCString(text), gCString()), 0);
    };
    // With a name, the question is field 1, the name, field 2, field 3, the path and field 4;
    // without one, field 0 stands in for everything before field 3. The @ becomes a line break.
    replace(ScriptStrings::kWriteQuestion, u"Un script|Le script « | »| veut écrire « | ».@D'accord ?");
    replace(ScriptStrings::kWriteTitle, u"Écriture");
    replace(ScriptStrings::kErrorTitle, u"Erreur");
    replace(ScriptStrings::kErrorPlace, u"Ligne |, texte ");
    replace(ScriptStrings::kUnexpectedBlockEnd, u"Fin de bloc inattendue.");

    // The path has an @ of its own, which must come through unchanged.
    CScriptFileConsent named(gCString(u"Démo"));
    (void)named.Ask(gCString(u"/tmp/me@home/a.txt")); // the answer does not matter here
    CScriptFileConsent unnamed{gCString()};
    (void)unnamed.Ask(gCString(u"/tmp/b.txt"));
    ASSERT_EQ(m_Alerts.Shown().size(), 2u);
    // Compared as gCString, because Text would turn the accents and guillemets into question
    // marks.
    EXPECT_TRUE(m_Alerts.Shown()[0].message == gCString(u"Le script « Démo » veut écrire « /tmp/me@home/a.txt ».\nD'accord ?"));
    EXPECT_TRUE(m_Alerts.Shown()[0].title == gCString(u"Écriture"));
    EXPECT_TRUE(m_Alerts.Shown()[1].message == gCString(u"Un script veut écrire « /tmp/b.txt ».\nD'accord ?"));

    CTestScriptManager manager;
    Load(manager, WriteScript("end.txt", {"Fail"}));
    // The report quotes this raw line after field 1 of kErrorPlace, giving ", texte }".
    manager.m_csRawLine = gCString(u"}");
    manager.ReportScriptError(ScriptStrings::Text(ScriptStrings::kUnexpectedBlockEnd));
    // Load clears the UI module's requests but not the alerts, so the report is the third.
    ASSERT_EQ(m_Alerts.Shown().size(), 3u);
    const std::string report = Text(m_Alerts.Shown()[2].message);
    EXPECT_NE(report.find("Ligne "), std::string::npos) << report;
    EXPECT_NE(report.find(", texte }"), std::string::npos) << report;
    EXPECT_NE(report.find("Fin de bloc inattendue."), std::string::npos) << report;
    EXPECT_TRUE(m_Alerts.Shown()[2].title == gCString(u"Erreur"));
}
} // namespace
