// Load report: lists in load order, totals, the byte-wise sort and the de-duplicated lists.
#include <gtest/gtest.h>

#include <sstream>

#include "app/developer_aids.h"
#include "support/temp_dir.h"

namespace {

// Builds an image entry; its width and height feed the byte total, which counts three bytes per
// pixel, so a 2x2 image adds 12.
LoadReportEntry image(const char* name, int slot, int w, int h) {
    return {name, slot, w, h, kLoadReportImage};
}
// Meshes carry no size, so they add nothing to the byte total, though they still count as files.
LoadReportEntry mesh(const char* name, int slot) {
    return {name, slot, 0, 0, kLoadReportMesh};
}

// Joins the names in order and marks meshes with (m), so one string shows both the order and the
// kind of each entry.
std::string names(const std::vector<LoadReportEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        out += e.name + (e.kind == kLoadReportMesh ? "(m) " : " ");
    }
    return out;
}

TEST(LoadReport, DuplicatesAppearInLoadListsButOnceInTheFinalLists) {
    // The same JPG loaded twice, and a mesh carrying the name of an image loaded before it.
    const std::vector<LoadReportEntry> entries = {
        image("textures/b.jpg", 1, 256, 128),
        image("textures/a.jpg", 0, 64, 64),
        image("textures/b.jpg", 2, 256, 128),
        mesh("meshes/ship.3ds", 5),
        mesh("textures/a.jpg", 7),
    };
    std::ostringstream out;
    // The byte total is (256*128 + 64*64 + 256*128) * 3 = 208896, and all five entries count as
    // files. The sorted total of 3 is a.jpg, b.jpg and ship.3ds: the mesh named textures/a.jpg
    // drops out because the image of that name sorts ahead of it.
    writeLoadReport(out, entries, 1.5);
    // The two load lists keep load order and repeats, and JPG Sorted lists b.jpg twice. Only the
    // last two lists are de-duplicated.
    EXPECT_EQ(out.str(), "\n-- JPG LIST\n"
                         "textures/b.jpg (256,128) @ 1 position. \n"
                         "textures/a.jpg (64,64) @ 0 position. \n"
                         "textures/b.jpg (256,128) @ 2 position. \n"
                         "\n-- 3DS LIST\n"
                         "meshes/ship.3ds 5 position. \n"
                         "textures/a.jpg 7 position. \n"
                         "\nTotal : 5 files,  208896 bytes\n"
                         "Loadtime :1.5\n"
                         "\n-- JPG Sorted\n"
                         "Name  : textures/a.jpg\n"
                         "Name  : textures/b.jpg\n"
                         "Name  : textures/b.jpg\n"
                         "\n-- JPG LIST\n"
                         "Name  : textures/a.jpg\n"
                         "Name  : textures/b.jpg\n"
                         "\n-- 3DS LIST\n"
                         "Name  : meshes/ship.3ds\n"
                         "\nTotal sorted : 3");
}

TEST(LoadReport, SortComparesUnsignedBytesAndPutsPrefixesFirst) {
    std::vector<LoadReportEntry> entries = {image("b", 0, 1, 1), image("\xE9t\xE9", 0, 1, 1),
                                            image("ab", 0, 1, 1), image("a", 0, 1, 1),
                                            image("A", 0, 1, 1)};
    sortLoadReport(entries);
    // 'A' (0x41) sorts before 'a' (0x61), and a prefix sorts before its longer forms. The byte
    // 0xE9 sorts last only because bytes compare as unsigned.
    EXPECT_EQ(names(entries), "A a ab b \xE9t\xE9 ");
}

TEST(LoadReport, ExchangeOrderDecidesWhichEqualNameComesFirst) {
    // Inserting s.jpg carries the image past the mesh of the same name, so the mesh is the one
    // listed in the final lists and the image is left out.
    std::vector<LoadReportEntry> entries = {image("t.jpg", 0, 2, 2), mesh("t.jpg", 1),
                                            image("s.jpg", 2, 2, 2)};
    std::vector<LoadReportEntry> sorted = entries;
    sortLoadReport(sorted);
    // The image t.jpg was loaded before the mesh but ends after it, so the sort does not keep load
    // order among equal names.
    EXPECT_EQ(names(sorted), "s.jpg t.jpg(m) t.jpg ");

    std::ostringstream out;
    // The report is written from the unsorted list, so it must reach the same sorted order by
    // itself.
    writeLoadReport(out, entries, 0.25);
    const std::string text = out.str();
    EXPECT_NE(text.find("\n-- JPG LIST\nName  : s.jpg\n\n-- 3DS LIST\nName  : t.jpg\n\n"
                        "Total sorted : 2"),
              std::string::npos)
        << text;
}

TEST(LoadReport, WrittenToTheOpenedFileAndClosed) {
    tvtest::TempDir dir;
    DemoContext ctx;
    // The folder is given with a trailing slash, and the report still lands as 3dsjpglist.txt
    // directly inside it.
    openLoadReport(ctx, developerFilePath(dir.path().string() + "/", kLoadReportName));
    ctx.loadReport.push_back(image("textures/x.jpg", 3, 2, 2));
    // This overload takes its entries from ctx.loadReport, writes them to the file opened above
    // and closes that file.
    writeLoadReport(ctx, 0.5);
    EXPECT_FALSE(ctx.loadReportFile.is_open());
    EXPECT_EQ(ctx.loadReport.size(), 1u); // the report reads the list, it does not reorder it
    const std::string text = tvtest::readFile(dir.file("3dsjpglist.txt"));
    EXPECT_EQ(text.rfind("\n-- JPG LIST\ntextures/x.jpg (2,2) @ 3 position. \n\n-- 3DS LIST\n", 0),
              0u);
    EXPECT_NE(text.find("Total : 1 files,  12 bytes\nLoadtime :0.5\n"), std::string::npos);
}

} // namespace
