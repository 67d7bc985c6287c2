#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CDialogService.h"
#include "CFileVariable.h"
#include "CHeadlessDialogService.h"
#include "CScriptFileConsent.h"
#include "ScriptValueTestSupport.h"

namespace
{
class CFileVariableTest : public ScriptValueTest
{
protected:
    CFileVariableTest() : m_ScopedDialogs(&m_Dialogs)
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Folder = std::filesystem::path(tmp ? tmp : "/tmp") /
                   ("script-file-test-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        m_pFile = Declare<CFileVariable>(m_Locals, "f");
        EXPECT_EQ(m_pFile->Init(), 0);
        m_Context.m_pConsent = &m_Consent;
    }
    ~CFileVariableTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }

    // "f." and the call, read as an expression.
    std::string Call(const std::string& call) { return Eval("f." + call); }

    std::string Bytes(const char* name) const
    {
        std::ifstream in(m_Folder / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string hex;
        for (unsigned char c : bytes)
        {
            static const char digits[] = "0123456789ABCDEF";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }

    size_t Questions() const
    {
        size_t n = 0;
        for (const auto& alert : m_Alerts.Shown())
            n += alert.kind == CHeadlessAlertService::kYesNoBox;
        return n;
    }

    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_ScopedDialogs;
    CScriptFileConsent m_Consent{Wide("Demo.txt")};
    std::filesystem::path m_Folder;
    CFileVariable* m_pFile = nullptr;
};

TEST_F(CFileVariableTest, NumbersAreWrittenLittleEndianAndReadBackSignedOrNot)
{
    m_Alerts.QueueAnswer(1);
    EXPECT_EQ(Call("Open(\"" + PathOf("n.bin") + "\")"), "flag 1");
    const std::pair<const char*, const char*> steps[] = {
        {"WriteInt16(-1)", "flag 1"},  {"WriteUint8(0x1FF)", "flag 1"},
        {"WriteInt32(-2)", "flag 1"},  {"Length()", "int 7"},
        {"Pos()", "string 7"},         {"SetPos(0)", "flag 1"},
        {"ReadInt16()", "int -1"},     {"SetPos(0)", "flag 1"},
        {"ReadUint16()", "int 65535"}, {"ReadInt8()", "int -1"},
        {"ReadUint32()", "int -2"},    {"ReadUint8()", "int 0"},
        {"SetLength(2)", "flag 1"},    {"Length()", "int 2"},
        {"Close()", "flag 1"},         {"Name()", "string n"},
    };
    for (const auto& [call, expected] : steps)
        EXPECT_EQ(Call(call), expected) << call;
    EXPECT_EQ(Bytes("n.bin"), "FFFF");
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(CFileVariableTest, LinesRoundTripInBothWidths)
{
    m_Alerts.QueueAnswer(1);
    ASSERT_EQ(Call("Open(\"" + PathOf("t.txt") + "\", false)"), "flag 1");
    EXPECT_EQ(Call("WriteString(\"wide line\")"), "flag 1");
    // A literal argument is read alone: what follows it is no argument,
    // and a call written wrongly writes nothing.
    EXPECT_EQ(Call("WriteAsciiString(\"narrow\" + 1)"), "error 6");
    EXPECT_EQ(Call("WriteUint8(1"), "error 6");
    EXPECT_EQ(Call("WriteAsciiString((\"narrow\" + 1))"), "flag 1");
    EXPECT_EQ(Call("SetPos(0)"), "flag 1");
    EXPECT_EQ(Call("ReadString()"), "string wide line");
    EXPECT_EQ(Call("ReadAsciiString()"), "string narrow1");
    EXPECT_EQ(Call("ReadAsciiString()"), "string ");
}

TEST_F(CFileVariableTest, AFileLargerThanAScriptsNumbersSaysTheLargestNumberNotTheRemainder)
{
    // Sparse: no disc space is taken. 4 GB and 3 bytes once read as 3.
    std::ofstream(PathOf("big.bin")).close();
    std::filesystem::resize_file(PathOf("big.bin"), (uintmax_t(1) << 32) + 3);
    ASSERT_EQ(Call("Open(\"" + PathOf("big.bin") + "\", true)"), "flag 1");
    EXPECT_EQ(Call("Length()"), "int 2147483647");
    EXPECT_EQ(Call("Pos()"), "string 0");
}

TEST_F(CFileVariableTest, AFileThatIsNotOpenAnswersWithoutPretending)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Length()", "int -1"},      {"Pos()", "string -1"},      {"ReadUint8()", "int 0"},
        {"ReadString()", "string "}, {"WriteUint8(1)", "flag 0"}, {"SetPos(0)", "flag 0"},
        {"Close()", "flag 1"},       {"Nothing()", "error 6"},    {"Length(", "error 6"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(Call(call), expected) << call;
    EXPECT_EQ(Questions(), 0u);
}

TEST_F(CFileVariableTest, OpeningReadOnlyNeverCreatesAFile)
{
    EXPECT_EQ(Call("Open(\"" + PathOf("missing") + "\", true)"), "flag 0");
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "missing"));
    EXPECT_EQ(Questions(), 0u);
    m_Alerts.QueueAnswer(1);
    EXPECT_EQ(Call("Open(\"" + PathOf("made") + "\")"), "flag 1");
    EXPECT_TRUE(std::filesystem::exists(m_Folder / "made"));
    EXPECT_EQ(Call("Pos()"), "string 0");
    EXPECT_EQ(Call("ReadUint8()"), "int 0");
}

// The first change a script makes to a file asks once, naming the file and
// the script; "No" refuses every change of the run and touches nothing.
TEST_F(CFileVariableTest, TheFirstChangeOfARunAsksOnce)
{
    std::ofstream(m_Folder / "keep.txt") << "kept";
    m_Alerts.QueueAnswer(0);
    EXPECT_EQ(Call("Open(\"" + PathOf("new.txt") + "\")"), "flag 0");
    EXPECT_EQ(Call("Open(\"" + PathOf("keep.txt") + "\")"), "flag 0");
    EXPECT_EQ(Call("Open(\"" + PathOf("keep.txt") + "\", true)"), "flag 1");
    EXPECT_EQ(Call("SetLength(0)"), "flag 0");
    EXPECT_EQ(Call("WriteUint8(65)"), "flag 0");
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "new.txt"));
    EXPECT_EQ(Bytes("keep.txt"), "6B657074");
    ASSERT_EQ(Questions(), 1u);
    const std::string question = Narrow(m_Alerts.Shown()[0].message);
    EXPECT_NE(question.find(PathOf("new.txt")), std::string::npos) << question;
    EXPECT_NE(question.find("Demo.txt"), std::string::npos) << question;

    // A new run asks again.
    m_Consent.Reset(Wide("Other.txt"));
    m_Alerts.QueueAnswer(1);
    EXPECT_EQ(Call("Open(\"" + PathOf("new.txt") + "\")"), "flag 1");
    EXPECT_EQ(Call("WriteUint8(65)"), "flag 1");
    EXPECT_EQ(Questions(), 2u);
}

TEST_F(CFileVariableTest, AFileChosenInTheSaveDialogIsWrittenWithoutAQuestion)
{
    m_Dialogs.QueueFiles({Wide(PathOf("chosen.bin"))});
    EXPECT_EQ(Call("SaveDialog(\"start.bin\")"), "flag 1");
    EXPECT_EQ(Call("WriteUint16(0x4142)"), "flag 1");
    EXPECT_EQ(Call("Close()"), "flag 1");
    EXPECT_EQ(Bytes("chosen.bin"), "4241");
    EXPECT_EQ(Questions(), 0u);
    m_Dialogs.QueueCancel();
    CFileVariable other(Wide("g"));
    ASSERT_EQ(other.Init(), 0);
    EXPECT_NE(other.DoSaveDialog(Wide("x.bin")), 0);
    // The load dialog opens what the person picks, read only.
    CFileVariable loaded(Wide("h"));
    ASSERT_EQ(loaded.Init(), 0);
    m_Dialogs.QueueFiles({Wide(PathOf("chosen.bin"))});
    EXPECT_EQ(loaded.DoLoadDialog(), 0);
    EXPECT_TRUE(loaded.m_pFile->m_File.IsOpen());
    EXPECT_EQ(Questions(), 0u);
}

TEST_F(CFileVariableTest, AFileVariableTakesNoValue)
{
    CFileVariable declared(Wide("g"));
    ASSERT_EQ(declared.Init(), 0);
    gCString initial = Wide("= 1");
    EXPECT_EQ(declared.Set(initial, m_Context), 6);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("Cannot copy a file variable"), std::string::npos);
    EXPECT_EQ(Statement(*m_pFile, "= f"), 6);
    EXPECT_EQ(Eval("f + 1"), "error 6");
}

// Copies share the file: one that outlives the declared variable still
// reaches an open file instead of a freed one.
TEST_F(CFileVariableTest, ACopyKeepsTheSharedFileAlive)
{
    auto declared = std::make_unique<CFileVariable>(Wide("g"));
    ASSERT_EQ(declared->Init(), 0);
    std::ofstream(m_Folder / "r.bin") << "Z";
    gCString open = Wide("Open(\"" + PathOf("r.bin") + "\", true)");
    std::unique_ptr<CVariable> result;
    ASSERT_EQ(declared->EvaluateVarMember(result, open, m_Context), 0);
    std::unique_ptr<CVariable> copy = declared->Clone();
    ASSERT_EQ(copy->m_nType, eVarFile);
    EXPECT_TRUE(copy->m_csName.IsEmpty());
    declared.reset();
    gCString read = Wide("ReadUint8()");
    ASSERT_EQ(copy->EvaluateVarMember(result, read, m_Context), 0);
    EXPECT_EQ(Describe(result.get()), "int 90");
}
} // namespace
