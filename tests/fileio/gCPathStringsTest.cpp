// The path-string helpers: '\' and ':' read as '/', the usual component
// rules, and the joins.
#include "gCPathStrings.h"
#include "FileioTestSupport.h"

namespace
{
// A row pairs an input text with the exact text the helper must return for it.
struct Case
{
    const char16_t* text;
    const char16_t* expected;
};

// Runs one string-to-string helper over a table of rows. A mismatch is recorded without stopping,
// so the remaining rows still run.
void Check(gCString (*helper)(gCString), std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
    {
        // Failures in any row report the same source line, so the input is attached to the message
        // to tell the rows apart.
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(Units(helper(gCString(c.text))), std::u16string(c.expected));
    }
}

TEST(PathStringsTest, NameWithExtension)
{
    // Trailing separators are dropped before the last component is taken, so "/tmp/" gives "tmp"
    // and not an empty name.
    Check(NameFromStringWithExtension, {
                                           {u"", u""},
                                           {u"/tmp/scratch.tiff", u"scratch.tiff"},
                                           {u"/tmp/", u"tmp"},
                                           {u"scratch///", u"scratch"},
                                           {u"/", u"/"},
                                           {u"Disk:Folder:cat.tiff", u"cat.tiff"},
                                           {u"C:\\x\\y.txt", u"y.txt"},
                                           {u"name", u"name"},
                                       });
}

TEST(PathStringsTest, Extension)
{
    // The extension keeps its dot and starts at the last dot of the last component, so the dot in
    // "/a.b/c" does not count. A dot that opens the name, as in ".profile", or ends it, as in
    // "notes.", starts no extension.
    Check(ExtensionFromString, {
                                   {u"", u""},
                                   {u"/tmp/scratch.tiff", u".tiff"},
                                   {u".scratch.tiff", u".tiff"},
                                   {u"/tmp/scratch..tiff", u".tiff"},
                                   {u"/tmp/scratch", u""},
                                   {u"/tmp/", u""},
                                   {u"/a.b/c", u""},
                                   {u"/a/c.TIFF", u".TIFF"},
                                   {u"/a/c/", u""},
                                   {u"/a/notes.", u""},
                                   {u"/home/.profile", u""},
                               });
}

TEST(PathStringsTest, NameWithoutExtension)
{
    // Just the last extension goes. "notes." and ".profile" come back whole because their
    // extension is empty.
    Check(NameFromString, {
                              {u"", u""},
                              {u"/a/archive.tar.gz", u"archive.tar"},
                              {u"/a/notes.", u"notes."},
                              {u"/a.b/c", u"c"},
                              {u"Disk:Users:me:cat.tiff", u"cat"},
                              {u"/Users/me/Pictures/", u"Pictures"},
                              {u"/home/.profile", u".profile"},
                          });
}

TEST(PathStringsTest, PathWithoutTheLastComponent)
{
    // Separators are converted one for one and not merged: in "C:\x\y.txt" both the ':' and the
    // '\' after it become '/', which gives "C//x/".
    Check(PathFromString, {
                              {u"", u""},
                              {u"a.png", u""},
                              {u"/a.png", u"/"},
                              {u"/a/b.png", u"/a/"},
                              {u"C:\\x\\y.txt", u"C//x/"},
                              // A text ending in a separator loses its last component whole.
                              {u"/a/b/", u"/a/"},
                              {u"/a/bc/", u"/a/"},
                              {u"/a/bc//", u"/a/"},
                              {u"Disk:Folder:", u"Disk/"},
                              {u"/", u""},
                          });
}

TEST(PathStringsTest, Volume)
{
    // A leading separator makes the volume "/"; otherwise it is the first component, which for
    // "a.png" is the whole text.
    Check(VolumeFromString, {
                                {u"", u""},
                                {u"/", u"/"},
                                {u"/Users/me/a.png", u"/"},
                                {u"Disk:Users:a.png", u"Disk"},
                                {u"a.png", u"a.png"},
                            });
}

TEST(PathStringsTest, PathWithoutVolume)
{
    // Both the volume and the last component go. Taking "/" from "/Users/me/" leaves "Users/me/",
    // while taking "Disk" from "Disk/Users/me/" leaves the leading '/'.
    Check(PathFromStringNoVolume, {
                                      {u"", u""},
                                      {u"/Users/me/a.png", u"Users/me/"},
                                      {u"Disk:Users:me:a.png", u"/Users/me/"},
                                      {u"a.png", u""},
                                      {u"/a/bc/", u"a/"},
                                      {u"Disk:", u""},
                                      {u"/", u""},
                                  });
}

TEST(PathStringsTest, ComponentsAreAppendedToTheArray)
{
    gCArray<gCString> parts;
    EXPECT_EQ(PathComponentsFromString(gCString(u"/tmp/scratch"), &parts), 0);
    // A doubled separator makes no empty component, but the closing one is reported as a "/" of
    // its own, after "scratch".
    EXPECT_EQ(PathComponentsFromString(gCString(u"tmp//scratch/"), &parts), 0);
    EXPECT_EQ(PathComponentsFromString(gCString(), &parts), 0);
    EXPECT_EQ(PathComponentsFromString(gCString(u"x"), nullptr), 6);
    const char16_t* expected[] = {u"/", u"tmp", u"scratch", u"tmp", u"scratch", u"/"};
    // Three components come from each of the first two texts and none from the empty one. The
    // check is fatal because the loop below indexes up to 5.
    ASSERT_EQ(parts.GetSize(), 6);
    for (long k = 0; k < 6; ++k)
        EXPECT_EQ(Units(parts[k]), std::u16string(expected[k]));
}

TEST(PathStringsTest, JoiningVolumeFolderNameAndExtension)
{
    // A '/' before the name and a '.' before the extension are added where neither side brings
    // one, so "cat." with "png" gives "cat.png". When both sides bring a dot, both stay:
    // "cat..png".
    struct
    {
        const char16_t *volume, *folder, *name, *extension, *expected;
    } cases[] = {
        {u"", u"", u"cat", u"png", u"/cat.png"},
        {u"Disk", u"/Users/me", u"cat", u".png", u"Disk/Users/me/cat.png"},
        {u"/", u"Users/me/", u"cat", u".tiff", u"/Users/me/cat.tiff"},
        {u"", u"", u"cat.", u"png", u"/cat.png"},
        {u"", u"", u"cat.", u".png", u"/cat..png"},
        {u"", u"//a", u"/b", u"", u"//a/b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(std::u16string(c.volume)) << " "
                     << ::testing::PrintToString(std::u16string(c.folder)) << " "
                     << ::testing::PrintToString(std::u16string(c.name)) << " "
                     << ::testing::PrintToString(std::u16string(c.extension)));
        EXPECT_EQ(Units(MakeMacPathFromComponents(gCString(c.volume), gCString(c.folder),
                                                  gCString(c.name), gCString(c.extension))),
                  std::u16string(c.expected));
    }
}

TEST(PathStringsTest, AddingAndRemovingComponents)
{
    // An empty component returns the path untouched, backslashes included. An empty path returns
    // the component without a '/' before it.
    struct
    {
        const char16_t *component, *path, *expected;
    } adds[] = {
        {u"", u"C:\\a\\", u"C:\\a\\"},
        {u"b", u"/a/", u"/a/b"},
        {u"scratch.tiff", u"/tmp", u"/tmp/scratch.tiff"},
        {u"scratch.tiff", u"/", u"/scratch.tiff"},
        {u"scratch.tiff", u"", u"scratch.tiff"},
    };
    for (const auto& c : adds)
        EXPECT_EQ(Units(AddComponentToPath(gCString(c.component), gCString(c.path))),
                  std::u16string(c.expected));
    // Unlike PathFromString, the result has no closing separator unless it is the root. Here ':'
    // does not separate: "Disk:a:b" is one component, and removing it leaves nothing.
    Check(RemoveLastComponentFromPath, {
                                           {u"", u""},
                                           {u"/tmp/scratch.tiff", u"/tmp"},
                                           {u"/tmp/lock/", u"/tmp"},
                                           {u"/tmp/", u"/"},
                                           {u"/tmp", u"/"},
                                           {u"/", u"/"},
                                           {u"scratch.tiff", u""},
                                           {u"Disk:a:b", u""},
                                           {u"/a/b/", u"/a"},
                                       });
}
} // namespace
