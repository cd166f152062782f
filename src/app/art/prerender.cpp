// Build tool: draws the glyphs the main window shows at start and writes them
// as a C++ source file of pixel tables, with the look-ups of prerendered.h.
//   kestrix_prerender OUTPUT.cpp
#include "app/art/glyphs.h"
#include "app/art/prerendered.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// name becomes the identifier of the array written to the output, for example tool0 or sideBar3.
struct Table {
    std::string name;
    QImage image;
};

void writeTable(std::FILE *out, const Table &table)
{
    const QImage &image = table.image;
    std::fprintf(out, "const quint32 %s[] = {", table.name.c_str());
    for (int y = 0; y < image.height(); ++y) {
        // Only width words are read from each scanline, so any row padding is left out. The table
        // therefore holds exactly width × height pixels, the layout the generated look-up hands
        // back to QImage.
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            std::fprintf(out, "%s0x%08x,", (y * image.width() + x) % 8 == 0 ? "\n    " : " ", line[x]);
    }
    std::fprintf(out, "\n};\n\n");
}

// The look-up of one kind of glyph: the table of glyph `g` is `prefix` + g.
void writeLookup(std::FILE *out, const char *function, const char *type, const char *prefix, int count, int size)
{
    std::fprintf(out, "QImage %s(%s glyph, int size)\n{\n", function, type);
    std::fprintf(out, "    static const quint32 *const tables[] = {");
    for (int g = 0; g < count; ++g)
        std::fprintf(out, "%s%s%d", g ? ", " : "", prefix, g);
    std::fprintf(out, "};\n");
    std::fprintf(out, "    const int index = int(glyph);\n");
    // The generated function returns a null image for any size other than the one drawn at build
    // time, and for an index outside the table.
    std::fprintf(out, "    if (size != %d || index < 0 || index >= %d)\n        return {};\n", size, count);
    // The bytes per line are size × 4, one 32-bit word per pixel, to match the packed rows written
    // by writeTable.
    std::fprintf(out,
                 "    return QImage(reinterpret_cast<const uchar *>(tables[index]), %d, %d, %d,\n"
                 "                  QImage::Format_ARGB32_Premultiplied);\n}\n\n",
                 size, size, size * 4);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrix_prerender OUTPUT.cpp\n");
        return 2;
    }
    // The counts assume the enumerators run from 0 up to the last one, so each integer in that
    // range converts back to a glyph.
    const int toolCount = int(LastToolGlyph) + 1;
    const int sideBarCount = int(LastSideBarGlyph) + 1;
    std::vector<Table> tables;
    for (int g = 0; g < toolCount; ++g)
        tables.push_back({"tool" + std::to_string(g), DrawToolGlyph(ToolGlyph(g), PrerenderedToolGlyphSize)});
    for (int g = 0; g < sideBarCount; ++g)
        tables.push_back(
            {"sideBar" + std::to_string(g), DrawSideBarGlyph(SideBarGlyph(g), PrerenderedSideBarGlyphSize)});

    const std::string path = argv[1];
    // Writing goes to a .part file that is renamed over the output only after every write and the
    // close succeed. A failed run therefore never leaves a half-written source for the build, and
    // the .part file is removed.
    const std::string temporary = path + ".part";
    std::FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Written by kestrix_prerender from app/art/glyphs.cpp at build time.\n");
    std::fprintf(out, "#include \"app/art/prerendered.h\"\n\nnamespace {\n\n");
    for (const Table &table : tables)
        writeTable(out, table);
    std::fprintf(out, "} // namespace\n\n");
    writeLookup(out, "PrerenderedToolGlyph", "ToolGlyph", "tool", toolCount, PrerenderedToolGlyphSize);
    writeLookup(out, "PrerenderedSideBarGlyph", "SideBarGlyph", "sideBar", sideBarCount,
                PrerenderedSideBarGlyphSize);
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
