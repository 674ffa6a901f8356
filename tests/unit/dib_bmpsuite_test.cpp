// The decoder against BMP files that nobody on this team wrote, checked
// pixel for pixel against Debian's ImageMagick.
#include "framework/resources/dib_image.h"
#include "support/read_all.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs a table of BMP files through the decoder, one parameterised test per row, and checks the
// status and, where the row asks for it, the pixels. The path of a row is decodeDib over the
// file's bytes, readDibFile over the same path for an equal status, then ImageMagick's rendering
// read through a pipe and compared row by row. A second test holds the table against the folder
// listing, so rows and files must match one to one. A third works out 16-bit pixels by hand from
// the raw bytes, because the table allows those files a tolerance.
enum class Compare {
    exact,
    widening,  // channels not 8 bits wide: decoders may widen or narrow them differently
    none,      // the reference renders something we define otherwise (see why)
};

// One row of the table. For a refused file the test returns before it looks at compare or sameAs,
// so those matter only with DibStatus::ok. The text in why is shown when the status is wrong.
struct CorpusCase {
    const char* file;
    DibStatus status;
    Compare compare;
    const char* why;
    // The substitute must have the same width and height, since the sizes of the two renderings
    // are compared before any pixel.
    const char* sameAs = nullptr;  // render this file as the reference instead
};

// Names the case by its file in test listings (not by its bytes).
void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.file;
}

// Paths are relative to the corpus folder and spelled as ls prints them there, because the
// coverage test compares them as plain strings.
const CorpusCase corpus[] = {
    // Good files.
    {"g/pal1.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal1bg.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal1wb.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal4.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal4rle.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8-0.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8nonsquare.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8os2.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8rle.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8topdown.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8v4.bmp", DibStatus::unknownFormat, Compare::none, "108-byte header"},
    {"g/pal8v5.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"g/pal8w124.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8w125.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/pal8w126.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/rgb16-565.bmp", DibStatus::ok, Compare::widening, ""},
    {"g/rgb16-565pal.bmp", DibStatus::ok, Compare::widening, ""},
    {"g/rgb16.bmp", DibStatus::ok, Compare::widening, ""},
    {"g/rgb24.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/rgb24pal.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/rgb32.bmp", DibStatus::ok, Compare::exact, ""},
    {"g/rgb32bf.bmp", DibStatus::ok, Compare::exact, ""},
    // Questionable files: decoded where GDI converts them, refused otherwise.
    {"q/pal1p1.bmp", DibStatus::ok, Compare::exact, ""},
    {"q/pal2.bmp", DibStatus::conversionError, Compare::none, "2 bits per pixel"},
    {"q/pal4rletrns.bmp", DibStatus::ok, Compare::none, "skipped pixels: black here"},
    {"q/pal8offs.bmp", DibStatus::ok, Compare::exact, ""},
    {"q/pal8os2sp.bmp", DibStatus::ok, Compare::exact, ""},
    {"q/pal8os2v2-16.bmp", DibStatus::unknownFormat, Compare::none, "16-byte header"},
    {"q/pal8os2v2.bmp", DibStatus::unknownFormat, Compare::none, "64-byte header"},
    {"q/pal8oversizepal.bmp", DibStatus::ok, Compare::exact, "ImageMagick refuses it", "g/pal8.bmp"},
    {"q/pal8rletrns.bmp", DibStatus::ok, Compare::none, "skipped pixels: black here"},
    {"q/rgb16-231.bmp", DibStatus::ok, Compare::none, "2- and 1-bit channels widened by replication"},
    {"q/rgb24jpeg.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgb24largepal.bmp", DibStatus::ok, Compare::exact, ""},
    {"q/rgb24lprof.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgb24png.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgb32-111110.bmp", DibStatus::ok, Compare::widening, "10- and 11-bit channels keep their top 8 bits", "g/rgb24.bmp"},
    {"q/rgb32bf-xbgr.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgb32fakealpha.bmp", DibStatus::ok, Compare::exact, "the fourth byte is not alpha to GDI", "g/rgb32.bmp"},
    {"q/rgb32h52.bmp", DibStatus::unknownFormat, Compare::none, "52-byte header"},
    {"q/rgba16-4444.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgba32.bmp", DibStatus::unknownFormat, Compare::none, "124-byte header"},
    {"q/rgba32abf.bmp", DibStatus::conversionError, Compare::none, "alpha bit fields"},
    {"q/rgba32h56.bmp", DibStatus::unknownFormat, Compare::none, "56-byte header"},
    // Bad files: refused, or decoded where the damage is in fields nobody needs.
    {"b/badbitcount.bmp", DibStatus::conversionError, Compare::none, ""},
    {"b/badbitssize.bmp", DibStatus::ok, Compare::exact, "image size field unused"},
    {"b/baddens1.bmp", DibStatus::ok, Compare::exact, "density unused"},
    {"b/baddens2.bmp", DibStatus::ok, Compare::exact, "density unused"},
    {"b/badfilesize.bmp", DibStatus::ok, Compare::exact, "ImageMagick refuses it", "g/pal1.bmp"},
    {"b/badheadersize.bmp", DibStatus::unknownFormat, Compare::none, "66-byte header"},
    {"b/badpalettesize.bmp", DibStatus::ok, Compare::exact, "only the first 256 entries count", "g/pal8.bmp"},
    {"b/badplanes.bmp", DibStatus::conversionError, Compare::none, ""},
    {"b/badrle.bmp", DibStatus::conversionError, Compare::none, "runs past the picture"},
    {"b/badwidth.bmp", DibStatus::conversionError, Compare::none, ""},
    {"b/pal8badindex.bmp", DibStatus::ok, Compare::none, "indices past the table: black here"},
    {"b/reallybig.bmp", DibStatus::outOfMemory, Compare::none, ""},
    {"b/rletopdown.bmp", DibStatus::conversionError, Compare::none, ""},
    {"b/shortfile.bmp", DibStatus::conversionError, Compare::none, ""},
};

std::string corpusPath(const char* file) {
    return std::string(VELMORA_BMPSUITE) + "/" + file;
}

// ImageMagick's rendering as 8-bit RGB, top row first; empty if it failed.
std::vector<unsigned char> referencePixels(const std::string& path) {
    // The rgb:- output is bare bytes, three to a pixel, with no header or row padding, so it can
    // be indexed just like the decoder's pixels. The quotes keep a path with spaces in one piece.
    const std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
    std::vector<unsigned char> rgb;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return rgb;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) rgb.insert(rgb.end(), chunk, chunk + got);
    // A failing convert may already have written part of a picture. Dropping it leaves the empty
    // vector that stands for failure, as does a shell that finds no such program.
    if (pclose(pipe) != 0) rgb.clear();
    return rgb;
}

class Corpus : public testing::TestWithParam<CorpusCase> {};

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// be unique. "g/pal8-0.bmp" becomes "g_pal8_0_bmp".
std::string caseName(const testing::TestParamInfo<CorpusCase>& info) {
    std::string name = info.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

}  // namespace

TEST_P(Corpus, DecodesAsTheReferenceOrIsRefused) {
    const CorpusCase& c = GetParam();
    const std::string path = corpusPath(c.file);
    const std::vector<unsigned char> bytes = readAll(path);
    ASSERT_FALSE(bytes.empty()) << "corpus file missing: " << path;

    DibImage* image = nullptr;
    const DibStatus status = decodeDib(bytes.data(), bytes.size(), &image);
    // The casts to int let a failure print the status as a number.
    ASSERT_EQ(int(status), int(c.status)) << c.file << " " << c.why;
    // The file loader gives the same answer as the decoder over its bytes.
    DibImage* fromFile = nullptr;
    EXPECT_EQ(int(readDibFile(path.c_str(), &fromFile)), int(status));
    freeDibImage(fromFile);
    // A refusal must also leave the caller's pointer null, so that there is no half-made image to
    // free.
    if (status != DibStatus::ok) {
        EXPECT_EQ(image, nullptr);
        return;
    }
    ASSERT_NE(image, nullptr);
    const size_t width = size_t(image->width);
    const size_t height = size_t(image->height);
    // The copy lets the image be freed before the returns below. Rows are packed at three bytes
    // per pixel: a width of 5 takes 15 bytes, not 16.
    std::vector<unsigned char> ours(image->pixels, image->pixels + width * height * 3);
    freeDibImage(image);
    // Such a row has still proved that the file decodes and that both entry points agree.
    if (c.compare == Compare::none) return;

    const std::string referencePath = c.sameAs ? corpusPath(c.sameAs) : path;
    const std::vector<unsigned char> reference = referencePixels(referencePath);
    // A failed rendering is empty and stops here; the loop below would otherwise index past its
    // end.
    ASSERT_EQ(reference.size(), ours.size()) << "ImageMagick (/usr/bin/convert) did not render " << referencePath;
    // Widening 5 bits by a plain shift turns 31 into 248, while replication gives 255, so two fair
    // decoders can be 7 apart. For 6 bits the gap is at most 3 (252 against 255).
    const int tolerance = c.compare == Compare::widening ? 7 : 0;
    int worst = 0;
    size_t worstAt = 0;
    for (size_t y = 0; y < height; ++y) {
        // Ours is bottom row first, the reference top row first.
        const unsigned char* a = &ours[y * width * 3];
        // With a height of 3, our row 0 meets reference row 2.
        const unsigned char* b = &reference[(height - 1 - y) * width * 3];
        for (size_t i = 0; i < width * 3; ++i) {
            const int difference = std::abs(int(a[i]) - int(b[i]));
            // Keeping only the first of the largest differences gives one message per file. With a
            // width of 10, byte 65 is reported in row 65 / 30 = 2.
            if (difference > worst) {
                worst = difference;
                worstAt = y * width * 3 + i;
            }
        }
    }
    EXPECT_LE(worst, tolerance) << c.file << ": byte " << worstAt << " of row " << worstAt / (width * 3)
                                << " (bottom first) differs by " << worst;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, Corpus, testing::ValuesIn(corpus), caseName);

// Every file in the corpus has a row above, so none goes untested.
TEST(BmpSuite, TableCoversEveryCorpusFile) {
    // Changing folder first makes ls print "g/pal1.bmp", the form used in the table. If the folder
    // is missing nothing is listed, and the count below fails.
    const std::string command = "cd '" + std::string(VELMORA_BMPSUITE) + "' && ls g/*.bmp q/*.bmp b/*.bmp";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    std::vector<std::string> missing;
    size_t listed = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        ++listed;
        bool found = false;
        for (const CorpusCase& c : corpus) found = found || name == c.file;
        if (!found) missing.push_back(name);
    }
    pclose(pipe);
    // The count catches what the search cannot: a row whose file is gone, or a file entered twice.
    EXPECT_EQ(listed, sizeof corpus / sizeof corpus[0]);
    // The message is evaluated only on failure, when missing has a first element.
    EXPECT_TRUE(missing.empty()) << "no row for " << missing.front();
}

// The good files' 16-bit channels, widened by bit replication, sit within
// the allowed distance of the reference; here the rule itself is pinned: a
// pixel of rgb16.bmp equals its 5-bit fields widened as v << 3 | v >> 2.
TEST(BmpSuite, SixteenBitChannelsWidenByBitReplication) {
    const std::vector<unsigned char> bytes = readAll(corpusPath("g/rgb16.bmp"));
    // 14 bytes of file header and 40 of info header must be there before the offset is read.
    ASSERT_GT(bytes.size(), 54u);
    DibImage* image = nullptr;
    ASSERT_EQ(int(decodeDib(bytes.data(), bytes.size(), &image)), int(DibStatus::ok));
    // The pixel offset is little-endian from byte 10. Its low two bytes suffice below 65536: 0x36,
    // 0x00 gives 54.
    const size_t offset = bytes[10] | (bytes[11] << 8);
    // Stored rows are padded to a multiple of 4 bytes: a width of 127 needs 254 and takes 256.
    const size_t stride = (size_t(image->width) * 2 + 3) / 4 * 4;
    for (size_t y = 0; y < size_t(image->height); ++y) {
        for (size_t x = 0; x < size_t(image->width); ++x) {
            // Row y of the file is row y of the image, with no flip, as both start at the bottom.
            const unsigned word = bytes[offset + y * stride + 2 * x] | (bytes[offset + y * stride + 2 * x + 1] << 8);
            // The top bit is unused and red is highest, so 0x7C00 splits into 31, 0, 0, in the
            // order of the decoded bytes.
            const unsigned fields[3] = {(word >> 10) & 31, (word >> 5) & 31, word & 31};
            for (int c = 0; c < 3; ++c) {
                // Copying the top bits into the gap spans the full range: 0 stays 0, 16 becomes
                // 128 | 4 = 132 and 31 becomes 248 | 7 = 255.
                const unsigned want = fields[c] << 3 | fields[c] >> 2;
                ASSERT_EQ(image->pixels[(y * image->width + x) * 3 + c], want) << x << "," << y;
            }
        }
    }
    freeDibImage(image);
}
