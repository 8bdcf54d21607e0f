// VideoRelation.xml: what is read back, and the bytes written.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "library/RelationStore.h"
#include "library/VideoRelations.h"

using library::LoadRelations;
using library::VideoRelation;

namespace {

// Runs LoadRelations on `xml` in a fresh temporary folder and returns each relation as
// "source>target", so that cases compare as plain strings; for example {"/a", "/b"} gives "/a>/b".
std::vector<std::string> Load(const std::string& xml) {
    testutil::TempDir dir;
    const std::string file = dir / "VideoRelation.xml";
    // An empty `xml` leaves the file uncreated, so the "no file" case loads from a path that does
    // not exist.
    if (!xml.empty()) testutil::WriteFile(file, xml);
    std::vector<VideoRelation> relations;
    // The return value of LoadRelations is not checked; only the vector it fills is compared.
    LoadRelations(file, &relations);
    std::vector<std::string> out;
    for (const auto& r : relations)
        out.push_back(r.sourcePath.toStdString() + ">" + r.targetPath.toStdString());
    return out;
}

// A child is kept only when it carries both VideoSrcPath and VideoTargetPath, exactly cased and
// non-empty. The root's name ("R" here), the child's name and the attribute order do not matter,
// and values come back unchanged.
TEST(RelationsTest, LoadKeepsOnlyChildrenWithBothValues) {
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> expected;
    } cases[] = {
        {"no file", "", {}},
        {"not well-formed", "<VideoRelation><Item0 VideoSrcPath=\"/a\"", {}},
        {"root only", "<VideoRelation/>", {}},
        {"element names are not looked at",
         "<VideoRelation><Foo VideoSrcPath=\"/a\" VideoTargetPath=\"/b\"/>"
         "<Item7 VideoTargetPath=\"/d\" VideoSrcPath=\"/c\"/></VideoRelation>",
         {"/a>/b", "/c>/d"}},
        {"attribute names are case-sensitive",
         "<VideoRelation><Item0 videosrcpath=\"/a\" VideoTargetPath=\"/b\"/></VideoRelation>",
         {}},
        {"empty value", "<R><Item0 VideoSrcPath=\"\" VideoTargetPath=\"/b\"/></R>", {}},
        {"other attributes ignored",
         "<R><Item0 x=\"1\" VideoSrcPath=\"/a\" VideoTargetPath=\"/b\"/></R>",
         {"/a>/b"}},
        {"backslashes stay as written",
         "<R><Item0 VideoSrcPath=\"D:\\v\\a.mp4\" VideoTargetPath=\"/b\"/></R>",
         {"D:\\v\\a.mp4>/b"}},
        {"UTF-8 text",
         "<R><I VideoSrcPath=\"/视频/a.mp4\" VideoTargetPath=\"/b\"/></R>",
         {"/视频/a.mp4>/b"}},
    };
    // Streaming `what` makes a failing case name itself in the output.
    for (const Case& c : cases) EXPECT_EQ(Load(c.xml), c.expected) << c.what;
}

// An empty list gives a self-closing root followed by a newline. Items are named Item0, Item1… by
// position and indented with a tab. & and " are escaped, and UTF-8 text is written through
// unchanged.
TEST(RelationsTest, SaveWritesNumberedItemsWithoutDeclaration) {
    EXPECT_EQ(library::FormatRelations({}), "<VideoRelation />\n");
    const std::string two = library::FormatRelations(
        {{"/v/a.mp4", "/out/a.mp4"}, {"/v/视频 & \"b\".mkv", "/out/b.mp4"}});
    EXPECT_EQ(two,
              "<VideoRelation>\n"
              "\t<Item0 VideoSrcPath=\"/v/a.mp4\" VideoTargetPath=\"/out/a.mp4\" />\n"
              "\t<Item1 VideoSrcPath=\"/v/视频 &amp; &quot;b&quot;.mkv\" "
              "VideoTargetPath=\"/out/b.mp4\" />\n"
              "</VideoRelation>\n");
}

// Elements named X and Y load as two relations and are written back as Item0 and Item1.
TEST(RelationsTest, SavedFileLoadsBackAndRenamesItems) {
    testutil::TempDir dir;
    const std::string file = dir / "VideoRelation.xml";
    testutil::WriteFile(file,
                        "<VideoRelation><X VideoSrcPath=\"/a\" VideoTargetPath=\"/b\"/>"
                        "<Y VideoSrcPath=\"/a\" VideoTargetPath=\"/b\"/></VideoRelation>");
    library::RelationStore store(file);
    const std::vector<VideoRelation> relations = store.all();
    ASSERT_EQ(relations.size(), 2u);  // duplicates are kept
    ASSERT_TRUE(store.Save());
    // The saved file matches FormatRelations of the loaded list byte for byte.
    EXPECT_EQ(testutil::ReadFile(file), library::FormatRelations(relations));
    EXPECT_NE(testutil::ReadFile(file).find("<Item1 "), std::string::npos);

    // A folder that cannot be written says why.
    library::RelationStore elsewhere(dir / "missing/VideoRelation.xml");
    elsewhere.Add({"/a", "/b"});
    std::string error;
    // Save into a folder that does not exist returns false and puts a non-empty reason into
    // `error`; the reason's wording is not checked.
    EXPECT_FALSE(elsewhere.Save(&error));
    EXPECT_FALSE(error.empty());
}

// The fault this guards against: a truncated file was overwritten by the
// next conversion with only the new pair.
TEST(RelationsTest, ADamagedFileIsKeptAsideAndNotOverwritten) {
    testutil::TempDir dir;
    const std::string file = dir / "VideoRelation.xml";
    // The text is cut off inside an attribute name, so it is not well-formed XML.
    const std::string cut = "<VideoRelation><Item0 VideoSrcPath=\"/a\" VideoTarg";
    testutil::WriteFile(file, cut);
    // Loading a damaged file renames it aside: afterwards the folder holds exactly one entry,
    // whose name starts with "VideoRelation.xml.damaged-", and nothing remains under the original
    // name.
    library::RelationStore store(file);
    EXPECT_TRUE(store.all().empty());
    const std::vector<std::string> names = testutil::ListDir(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("VideoRelation.xml.damaged-", 0), 0u) << names[0];
    // The load problem message names the set-aside file, so the data can be found again.
    EXPECT_NE(store.loadProblem().find(names[0]), std::string::npos) << store.loadProblem();

    store.Add({"/c", "/d"});
    // The next Save writes only the new pair to the original name and leaves the set-aside copy
    // byte for byte as it was.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(testutil::ReadFile(dir / names[0]), cut);
    EXPECT_EQ(testutil::ReadFile(file), library::FormatRelations({{"/c", "/d"}}));

    // An empty file holds nothing to lose and is not reported.
    testutil::WriteFile(dir / "empty.xml", "");
    // An empty file is not renamed aside, and loadProblem stays the empty string.
    EXPECT_EQ(library::RelationStore(dir / "empty.xml").loadProblem(), "");
}

}  // namespace
