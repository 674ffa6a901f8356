// Extension detection against a scripted driver: which texts set which
// flags, which entry points are fetched and in what order, and the report.
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/extension_detection.h"
#include "framework/gl/extension_table.h"
#include "support/read_all.h"
#include "support/scratch_folder.h"

namespace {

// Distinct callable addresses for the scripted driver to hand out.
template <int N>
int scriptedEntry() {
    // Returning N gives each instance a different body, so even a linker that merges identical
    // functions leaves the addresses distinct. Tests compare the addresses and do not call through
    // them.
    return N;
}

// Expands the sequence 0, 1, 2... into one instance of scriptedEntry per number, each cast to the
// common pointer type, so index i of the result holds scriptedEntry<i>.
template <int... N>
std::vector<ExtensionProc> makeEntries(std::integer_sequence<int, N...>) {
    return {reinterpret_cast<ExtensionProc>(&scriptedEntry<N>)...};
}

// Built once, on first use, and shared by the scripted drivers. The 200 addresses leave room for
// two drivers: the rows written out below name 80 entry points, the two untested ones make 82, and
// a second driver starts at offset 100.
const std::vector<ExtensionProc>& entryPool() {
    static const std::vector<ExtensionProc> pool = makeEntries(std::make_integer_sequence<int, 200>());
    return pool;
}

// Kept outside ScriptedDriver because the WGL entry point receives nothing but a device context
// and has no user pointer to find its driver by. The driver last asked for
// wglGetExtensionsStringARB decides what it answers.
const char* scriptedWglString = nullptr;
// Records the device context passed in, so a test can tell that the one from currentDC arrived
// here.
HDC wglStringAskedWith = nullptr;

const char* WINAPI scriptedGetExtensionsString(HDC dc) {
    wglStringAskedWith = dc;
    return scriptedWglString;
}

// A driver whose answers a test sets, and which logs every question.
struct ScriptedDriver {
    const char* vendor = "Vendor";
    const char* version = "1.3 Version";
    const char* renderer = "Renderer";
    const char* extensions = "";
    const char* wglExtensions = nullptr;  // null: no wglGetExtensionsStringARB...
    bool wglEntryAnswersNull = false;     // ...unless it is there but answers null
    GLint maxUnits = 8;
    int poolOffset = 0;                   // a second driver hands out other addresses
    std::set<std::string> withheld;       // names answered with null
    // Holds the questions of every kind in the order they came, while fetched below keeps just the
    // entry point names. Order across kinds is checked on log, fetch order on fetched.
    std::vector<std::string> log;
    std::vector<std::string> fetched;
    // The address given for each name. Withheld names and wglGetExtensionsStringARB do not get in
    // here, though they do show up in fetched.
    std::map<std::string, ExtensionProc> answers;

    // The result carries a pointer to this object, so the driver must outlive its use, and a
    // copied driver needs an interface of its own.
    ExtensionDriver interface() {
        return {procAddress, string, integer, currentDC, this};
    }

    // Logs the question before deciding the answer, so a name answered with null still counts as
    // fetched. A name asked for again gets the address it had the first time; a new one takes the
    // next address from the pool.
    static ExtensionProc procAddress(const char* name, void* user) {
        ScriptedDriver& self = *static_cast<ScriptedDriver*>(user);
        self.log.push_back(std::string("proc ") + name);
        self.fetched.push_back(name);
        if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
            // Null comes back only when there is no WGL string and the flag is off. With the flag
            // on and no string, the entry point is handed out and then itself answers null, which
            // is a separate case for the caller.
            if (!self.wglExtensions && !self.wglEntryAnswersNull) {
                return nullptr;
            }
            scriptedWglString = self.wglExtensions;
            return reinterpret_cast<ExtensionProc>(&scriptedGetExtensionsString);
        }
        if (self.withheld.count(name)) {
            return nullptr;
        }
        auto known = self.answers.find(name);
        if (known != self.answers.end()) {
            return known->second;
        }
        // Computed before the insert below, so the first new name takes index poolOffset + 0, the
        // next poolOffset + 1. Running past the pool throws from at() instead of reusing an
        // address.
        const ExtensionProc entry = entryPool().at(self.poolOffset + self.answers.size());
        self.answers[name] = entry;
        return entry;
    }
    // A name outside the four cases is logged as "string other" and answered with null, so an
    // unexpected query shows up in a comparison of the whole log.
    static const char* string(GLenum name, void* user) {
        ScriptedDriver& self = *static_cast<ScriptedDriver*>(user);
        switch (name) {
        case GL_VENDOR: self.log.push_back("string GL_VENDOR"); return self.vendor;
        case GL_VERSION: self.log.push_back("string GL_VERSION"); return self.version;
        case GL_RENDERER: self.log.push_back("string GL_RENDERER"); return self.renderer;
        case GL_EXTENSIONS: self.log.push_back("string GL_EXTENSIONS"); return self.extensions;
        }
        self.log.push_back("string other");
        return nullptr;
    }
    // Writes maxUnits whatever was asked; the log entry is what tells the unit count query from
    // another one.
    static void integer(GLenum name, GLint* value, void* user) {
        ScriptedDriver& self = *static_cast<ScriptedDriver*>(user);
        self.log.push_back(name == GL_MAX_TEXTURE_UNITS_ARB ? "integer GL_MAX_TEXTURE_UNITS_ARB"
                                                             : "integer other");
        *value = self.maxUnits;
    }
    // The handle is a made-up value that is compared and never used as a real context.
    static HDC currentDC(void* user) {
        static_cast<ScriptedDriver*>(user)->log.push_back("currentDC");
        return reinterpret_cast<HDC>(0x1234);
    }
};

// The record's entry points, read back by name, as the table lists them.
typedef ExtensionProc (*SlotReader)(const GLExtensions&);
// Pairs an entry's name with a lambda that reads that member. The members have differing function
// pointer types, so the reader casts them to one type that can be compared. A lambda without
// captures converts to the plain SlotReader pointer. The trailing comma lets expansions follow one
// another in the map below.
#define SLOT(type, entry) \
    {#entry, [](const GLExtensions& r) { return reinterpret_cast<ExtensionProc>(r.entry); }},
// Keeps a row's entries and drops the rest, so that the detection table expands to a flat run of
// SLOT items. The next macro does the same for the row that has no flag.
#define TEST_SLOTS(string, text, secondText, flag, entries) entries
#define UNIT_TEST_SLOTS(string, text, secondText, entries) entries
// Keyed by name, so an entry listed twice would count once. The three sources together are meant
// to name every entry point of the record, which the first test checks by size.
const std::map<std::string, SlotReader> slots = {
    SLOT(PFNWGLGETEXTENSIONSSTRINGARBPROC, wglGetExtensionsStringARB)
    VELMORA_UNTESTED_ENTRY_POINTS(SLOT)
    VELMORA_EXTENSION_TESTS(TEST_SLOTS, UNIT_TEST_SLOTS, SLOT)
};
#undef UNIT_TEST_SLOTS
#undef TEST_SLOTS
#undef SLOT

// Pairs a flag's name with a pointer to the member, so flags can be read in a loop and reported by
// name when a comparison fails.
#define FLAG(name) {#name, &GLExtensions::name},
const std::vector<std::pair<std::string, bool GLExtensions::*>> flags = {
    VELMORA_EXTENSION_FLAGS(FLAG)
};
#undef FLAG

// Returns names instead of a count, so a failed expectation prints which flags differ.
std::set<std::string> setFlags(const GLExtensions& record) {
    std::set<std::string> names;
    for (const auto& flag : flags) {
        if (record.*(flag.second)) {
            names.insert(flag.first);
        }
    }
    return names;
}

// A slot counts as filled when its pointer is not null; whether it holds the right address is
// checked separately.
std::set<std::string> filledSlots(const GLExtensions& record) {
    std::set<std::string> names;
    for (const auto& slot : slots) {
        if (slot.second(record)) {
            names.insert(slot.first);
        }
    }
    return names;
}

// Compares member by member instead of by raw memory, where padding between the flags could
// differ. It goes through the flags and slots tables, so a new member that is in neither would go
// unnoticed here.
bool sameRecord(const GLExtensions& a, const GLExtensions& b) {
    if (setFlags(a) != setFlags(b) || a.maxTextureUnits != b.maxTextureUnits) {
        return false;
    }
    for (const auto& slot : slots) {
        if (slot.second(a) != slot.second(b)) {
            return false;
        }
    }
    return true;
}

#define NAME(type, entry) #entry,
// The entry points fetched whatever the extension strings say. They come first in the fetch order,
// ahead of any row's entries.
const std::vector<std::string> untested = {VELMORA_UNTESTED_ENTRY_POINTS(NAME)};

std::vector<std::string> withUntested(const std::vector<std::string>& names) {
    std::vector<std::string> all = untested;
    all.insert(all.end(), names.begin(), names.end());
    return all;
}

// The detection table's rows, in its order.
struct DetectionRow {
    std::string string;      // "gl" or "wgl"
    const char* text;
    const char* secondText;  // or null
    const char* flag;        // null for the combiner test, which sets none
    bool queriesUnits;
    std::vector<std::string> entries;
};

// Turns a table row into a DetectionRow. The flag's name is made into text, so it is never null
// here; a null flag marks the unit row below. A row without entries leaves the braces empty and
// gives an empty vector.
#define ROW(string, text, secondText, flag, entries) \
    {#string, text, secondText, #flag, false, {entries}},
#define UNIT_ROW(string, text, secondText, entries) \
    {#string, text, secondText, nullptr, true, {entries}},
const std::vector<DetectionRow> detectionTable = {VELMORA_EXTENSION_TESTS(ROW, UNIT_ROW, NAME)};
#undef UNIT_ROW
#undef ROW
#undef NAME

// Restates the rule the detection should follow: a plain substring search in the row's own string,
// with both texts required when there are two. Their order and distance do not matter.
bool rowPasses(const DetectionRow& row, const std::string& gl, const std::string& wgl) {
    const std::string& searched = row.string == "wgl" ? wgl : gl;
    return searched.find(row.text) != std::string::npos &&
           (!row.secondText || searched.find(row.secondText) != std::string::npos);
}

// A string that holds a row's texts and a name no test looks for.
std::string rowString(const DetectionRow& row) {
    // For the combiner row this gives "GL_EXT_abgr GL_ARB_multitexture GL_EXT_texture_env_combine
    // ". The space at the end keeps names apart when several rows are joined into one string.
    std::string text = "GL_EXT_abgr ";
    text += row.text;
    text += " ";
    if (row.secondText) {
        text += row.secondText;
        text += " ";
    }
    return text;
}

TEST(ExtensionDetection, TablesHereCoverTheWholeRecord) {
    // Relies on the entry points being the last members of the record, starting with
    // wglGetExtensionsStringARB: the bytes from there to the end must equal one pointer per slot.
    // Adding a pointer to the record without listing it in the tables makes the right side larger,
    // and the test fails.
    EXPECT_EQ(slots.size() * sizeof(ExtensionProc),
              sizeof(GLExtensions) - offsetof(GLExtensions, wglGetExtensionsStringARB));
}

TEST(ExtensionDetection, TheTableHasItsTwentyTestsAndSetsEveryFlagOnce) {
    EXPECT_EQ(detectionTable.size(), 20u);
    std::map<std::string, int> setBy;
    int unitQueries = 0;
    for (const DetectionRow& row : detectionTable) {
        EXPECT_TRUE(row.string == "gl" || row.string == "wgl") << row.text;
        // A reverse search limited to position 0 can match only at the start, so the result 0
        // means the text begins with the prefix of the string it is searched in.
        EXPECT_EQ(std::string(row.text).rfind(row.string == "wgl" ? "WGL_" : "GL_", 0), 0u)
            << row.text;
        if (row.flag) ++setBy[row.flag];
        unitQueries += row.queriesUnits;
    }
    EXPECT_EQ(unitQueries, 1);
    // Compared before the loop below, because the index operator there inserts a zero for a name
    // it does not find. The size check catches a row whose flag is not in the list, the loop one
    // that is set by no row or by several.
    EXPECT_EQ(setBy.size(), flags.size());
    for (const auto& flag : flags) EXPECT_EQ(setBy[flag.first], 1) << flag.first;
}

TEST(ExtensionDetection, EachTestSetsOnlyItsFlagsAndFetchesItsEntriesInOrder) {
    for (const DetectionRow& row : detectionTable) {
        // A WGL row's text goes in the WGL string, a GL row's in the GL one.
        const std::string text = rowString(row);
        const std::string gl = row.string == "gl" ? text : "GL_EXT_abgr";
        const std::string wgl = row.string == "wgl" ? text : "";
        SCOPED_TRACE(gl + " | " + wgl);
        ScriptedDriver driver;
        // Differs from both the zeroed record and the driver's default of 8, so a count of 5 can
        // only have come from this query and 0 means it was not made.
        driver.maxUnits = 5;
        GLExtensions record = {};
        detectExtensions(record, gl.c_str(), wgl.c_str(), driver.interface());

        // Every row whose texts the strings hold runs: the combiner's texts
        // also satisfy the multitexture-only test.
        std::vector<std::string> expectedFetches = untested;
        std::set<std::string> expectedFlags;
        bool unitsQueried = false;
        for (const DetectionRow& other : detectionTable) {
            // For the combiner row two rows pass, so the expected fetches are the 2 untested
            // names, then the combiner's 6, then the 2 vector forms of the multitexture row, 10 in
            // all.
            if (!rowPasses(other, gl, wgl)) continue;
            expectedFetches.insert(expectedFetches.end(), other.entries.begin(),
                                   other.entries.end());
            if (other.flag) expectedFlags.insert(other.flag);
            unitsQueried = unitsQueried || other.queriesUnits;
        }
        EXPECT_EQ(driver.fetched, expectedFetches);
        EXPECT_EQ(setFlags(record), expectedFlags);
        EXPECT_EQ(record.maxTextureUnits, unitsQueried ? 5 : 0);
        // Every slot holds what the driver answered for its own name.
        const std::set<std::string> expectedSlots(expectedFetches.begin(), expectedFetches.end());
        // Checks both ways: nothing fetched is left empty, and no slot outside the expected ones
        // is filled. The slot for wglGetExtensionsStringARB stays null because detectExtensions is
        // called directly here.
        EXPECT_EQ(filledSlots(record), expectedSlots);
        for (const std::string& name : expectedSlots) {
            // The addresses are distinct, so a pointer stored in a neighbour's slot fails here
            // even though the set of filled slots would look right.
            EXPECT_EQ(slots.at(name)(record), driver.answers.at(name)) << name;
        }
    }
}

TEST(ExtensionDetection, EverythingListedFetchesInTableOrder) {
    std::string gl;
    std::string wgl;
    std::vector<std::string> order;
    for (const DetectionRow& row : detectionTable) {
        (row.string == "wgl" ? wgl : gl) += rowString(row);
        // Rows are joined in table order while their texts go to two strings, so the expected
        // order is that of the table and not that of the strings.
        order.insert(order.end(), row.entries.begin(), row.entries.end());
    }
    ScriptedDriver driver;
    driver.maxUnits = 4;
    GLExtensions record = {};
    detectExtensions(record, gl.c_str(), wgl.c_str(), driver.interface());

    EXPECT_EQ(driver.fetched, withUntested(order));
    EXPECT_EQ(setFlags(record).size(), flags.size());
    EXPECT_EQ(record.maxTextureUnits, 4);
}

// The twenty tests written out by hand, not generated from the table the
// code is built from, so that a changed text, flag or fetch order there
// shows here.
struct WrittenRow {
    bool wgl;                // searched in the WGL string
    const char* text;
    const char* secondText;  // or null
    const char* flag;        // null: the combiner test, which reads the unit count
    std::vector<std::string> entries;
};

// The order of the rows and of the names within a row is the expected fetch order, so a deliberate
// change to the detection table has to be repeated here by hand.
const std::vector<WrittenRow>& writtenTests() {
    static const std::vector<WrittenRow> rows = {
        {false, "GL_NV_vertex_array_range", nullptr, "hasNVVertexArrayRange",
         {"glFlushVertexArrayRangeNV", "glVertexArrayRangeNV", "wglAllocateMemoryNV", "wglFreeMemoryNV"}},
        {false, "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "hasS3TCTextureCompression",
         {"glCompressedTexImage2DARB"}},
        {false, "GL_EXT_compiled_vertex_array", nullptr, "hasEXTCompiledVertexArray",
         {"glLockArraysEXT", "glUnlockArraysEXT"}},
        {false, "GL_EXT_multi_draw_arrays", nullptr, "hasEXTMultiDrawArrays",
         {"glMultiDrawArraysEXT", "glMultiDrawElementsEXT"}},
        {false, "GL_EXT_point_parameters", nullptr, "hasEXTPointParameters",
         {"glPointParameterfEXT", "glPointParameterfvEXT"}},
        {false, "GL_NV_occlusion_query", nullptr, "hasNVOcclusionQuery",
         {"glBeginOcclusionQueryNV", "glEndOcclusionQueryNV", "glGetOcclusionQueryuivNV",
          "glGenOcclusionQueriesNV"}},
        {false, "GL_ARB_multitexture", "GL_EXT_texture_env_combine", nullptr,
         {"glMultiTexCoord1fARB", "glMultiTexCoord2fARB", "glMultiTexCoord3fARB", "glMultiTexCoord4fARB",
          "glActiveTextureARB", "glClientActiveTextureARB"}},
        {false, "GL_NV_vertex_program", nullptr, "hasNVVertexProgram",
         {"glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV", "glGenProgramsNV",
          "glAreProgramsResidentNV", "glRequestResidentProgramsNV", "glGetProgramParameterfvNV",
          "glGetProgramParameterdvNV", "glGetProgramivNV", "glGetProgramStringNV", "glGetTrackMatrixivNV",
          "glGetVertexAttribdvNV", "glGetVertexAttribfvNV", "glGetVertexAttribivNV",
          "glGetVertexAttribPointervNV", "glIsProgramNV", "glLoadProgramNV", "glProgramParameter4fNV",
          "glProgramParameter4dNV", "glProgramParameter4dvNV", "glProgramParameter4fvNV",
          "glProgramParameters4dvNV", "glProgramParameters4fvNV", "glTrackMatrixNV"}},
        {false, "GL_ATI_vertex_array_object", nullptr, "hasATIVertexArrayObject",
         {"glNewObjectBufferATI", "glIsObjectBufferATI", "glUpdateObjectBufferATI", "glGetObjectBufferfvATI",
          "glGetObjectBufferivATI", "glFreeObjectBufferATI", "glArrayObjectATI", "glGetArrayObjectfvATI",
          "glGetArrayObjectivATI", "glVariantArrayObjectATI", "glGetVariantArrayObjectfvATI",
          "glGetVariantArrayObjectivATI"}},
        {false, "GL_ATI_element_array", nullptr, "hasATIElementArray",
         {"glElementPointerATI", "glDrawElementArrayATI", "glDrawRangeElementArrayATI"}},
        {false, "GL_ARB_vertex_program", nullptr, "hasARBVertexProgram",
         {"glGenProgramsARB", "glDeleteProgramsARB", "glBindProgramARB", "glProgramStringARB",
          "glProgramEnvParameter4fARB"}},
        {false, "GL_ARB_fragment_program", nullptr, "hasARBFragmentProgram", {}},
        {false, "GL_EXT_blend_minmax", nullptr, "hasEXTBlendMinmax", {"glBlendEquationEXT"}},
        {true, "WGL_ARB_pbuffer", nullptr, "hasWGLARBPbuffer",
         {"wglCreatePbufferARB", "wglGetPbufferDCARB", "wglReleasePbufferDCARB", "wglDestroyPbufferARB",
          "wglQueryPbufferARB"}},
        {true, "WGL_ARB_pixel_format", nullptr, "hasWGLARBPixelFormat",
         {"wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB"}},
        {true, "WGL_ARB_render_texture", nullptr, "hasWGLARBRenderTexture",
         {"wglBindTexImageARB", "wglReleaseTexImageARB", "wglSetPbufferAttribARB"}},
        {false, "GL_SGIS_generate_mipmap", nullptr, "hasSGISGenerateMipmap", {}},
        {false, "GL_ATI_draw_buffers", nullptr, "hasATIDrawBuffers", {"glDrawBuffersATI"}},
        {false, "GL_ARB_multitexture", nullptr, "hasARBMultitexture",
         {"glMultiTexCoord2fvARB", "glMultiTexCoord3fvARB"}},
        {false, "GL_EXT_texture_env_dot3", nullptr, "hasEXTTextureEnvDot3", {}},
    };
    return rows;
}

// Each written row's texts alone in their string, then each text one
// letter short, and then every text at once: the flags set, the unit count, and the names asked of the driver,
// in order, are what the written rows say (a row's texts can satisfy
// another row too, as the combiner's do the multitexture test).
TEST(ExtensionDetection, DetectionFollowsTheTwentyTestsWrittenOutHere) {
    const std::vector<WrittenRow>& rows = writtenTests();
    // Stops the test at once if a row was added or dropped, since the checks below would otherwise
    // run on a list that no longer matches the table.
    ASSERT_EQ(rows.size(), 20u);
    auto holds = [](const std::string& string, const char* text) {
        return string.find(text) != std::string::npos;
    };
    // Works out from the written rows what a pair of strings should give, then runs the detection
    // on a fresh driver and a zeroed record and compares. Since the expectation is computed for
    // every pair, shortened and joined texts need no special cases.
    auto check = [&](const std::string& gl, const std::string& wgl) {
        SCOPED_TRACE(gl + " | " + wgl);
        // Spelled out instead of taken from the untested list, which comes from the same macros as
        // the code under test.
        std::vector<std::string> expectedFetches = {"glSecondaryColorPointerEXT", "glPointParameteriNV"};
        std::set<std::string> expectedFlags;
        bool unitsRead = false;
        for (const WrittenRow& row : rows) {
            const std::string& searched = row.wgl ? wgl : gl;
            if (!holds(searched, row.text) || (row.secondText && !holds(searched, row.secondText))) continue;
            expectedFetches.insert(expectedFetches.end(), row.entries.begin(), row.entries.end());
            if (row.flag) {
                expectedFlags.insert(row.flag);
            } else {
                unitsRead = true;
            }
        }
        ScriptedDriver driver;
        driver.maxUnits = 3;
        GLExtensions record = {};
        detectExtensions(record, gl.c_str(), wgl.c_str(), driver.interface());
        EXPECT_EQ(driver.fetched, expectedFetches);
        EXPECT_EQ(setFlags(record), expectedFlags);
        EXPECT_EQ(record.maxTextureUnits, unitsRead ? 3 : 0);
        for (const std::string& name : expectedFetches) {
            // A failed assertion here leaves the lambda and not the test, so the lookup by name
            // below does not throw and the remaining strings are still checked.
            ASSERT_TRUE(slots.count(name)) << name;
            EXPECT_EQ(slots.at(name)(record), driver.answers.at(name)) << name;
        }
    };
    std::string allGl;
    std::string allWgl;
    // Puts the texts in the string the row is searched in and leaves the other without any known
    // name. With no second text the string just ends in a space.
    auto checkAlone = [&](const WrittenRow& row, const std::string& text, const std::string& secondText) {
        const std::string string = "GL_EXT_abgr " + text + " " + secondText;
        check(row.wgl ? "GL_EXT_abgr" : string, row.wgl ? string : "");
    };
    for (const WrittenRow& row : rows) {
        const std::string text = row.text;
        const std::string secondText = row.secondText ? row.secondText : "";
        checkAlone(row, text, secondText);
        // Each text one letter short: a table that searched for less than
        // the whole name would still find it.
        checkAlone(row, text.substr(0, text.size() - 1), secondText);
        // With the combiner's second text cut to "GL_EXT_texture_env_combin" the multitexture row
        // still passes, so its flag and two fetches are expected but no unit count. Rows with one
        // text skip this, as it would repeat the first check.
        if (row.secondText) checkAlone(row, text, secondText.substr(0, secondText.size() - 1));
        (row.wgl ? allWgl : allGl) += "GL_EXT_abgr " + text + " " + secondText + " ";
    }
    // All twenty rows pass at once here: 2 untested names plus the 80 in the rows make 82 fetches,
    // and the unit count is read.
    check(allGl, allWgl);
}

TEST(ExtensionDetection, SearchIsBySubstringNotByWholeName) {
    struct Case {
        const char* gl;
        const char* flag;
    };
    // Longer names count as hits when a known text lies anywhere inside them, at the front, after
    // a leading letter, or twice in one string. Two hits of the same text still give one flag.
    const Case cases[] = {
        {"GL_NV_vertex_program2", "hasNVVertexProgram"},
        {"GL_NV_vertex_program1_1 GL_NV_vertex_program3", "hasNVVertexProgram"},
        {"GL_ARB_fragment_program_shadow", "hasARBFragmentProgram"},
        {"GL_ARB_vertex_program_extended", "hasARBVertexProgram"},
        {"XGL_EXT_texture_env_dot3X", "hasEXTTextureEnvDot3"},
        {"GL_ARB_texture_compression_bptc GL_EXT_texture_compression_s3tc_srgb",
         "hasS3TCTextureCompression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl);
        ScriptedDriver driver;
        GLExtensions record = {};
        detectExtensions(record, c.gl, nullptr, driver.interface());
        // Compares the whole set, so a second flag set by mistake fails as well as a missing one.
        EXPECT_EQ(setFlags(record), std::set<std::string>{c.flag});
    }
}

TEST(ExtensionDetection, NamesThatAreNotThereSetNothing) {
    struct Case {
        const char* gl;
        const char* wgl;
    };
    const Case cases[] = {
        {"GL_NV_vertex_progra", nullptr},                // one letter short
        {"gl_arb_vertex_program", nullptr},              // the search is case-sensitive
        {"GL_ARB_texture_compression", nullptr},         // one of two texts
        {"GL_EXT_texture_compression_s3tc", nullptr},
        {"WGL_ARB_pbuffer WGL_ARB_pixel_format WGL_ARB_render_texture", nullptr},  // wrong string
        {"", "GL_ARB_vertex_program GL_ARB_multitexture"},                           // wrong string
        {nullptr, nullptr},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gl ? c.gl : "(null)") + " | " + (c.wgl ? c.wgl : "(null)"));
        ScriptedDriver driver;
        GLExtensions record = {};
        detectExtensions(record, c.gl, c.wgl, driver.interface());
        EXPECT_TRUE(setFlags(record).empty());
        // The untested entry points are asked for even with null or empty strings, so "nothing
        // found" means exactly these fetches and not an empty list.
        EXPECT_EQ(driver.fetched, untested);
        EXPECT_EQ(record.maxTextureUnits, 0);
    }
}

TEST(ExtensionDetection, MultitextureWithoutCombinerGivesOnlyTheVectorForms) {
    ScriptedDriver driver;
    GLExtensions record = {};
    // The second name shares the start "GL_EXT_texture_env_" with the combiner's text but does not
    // contain it, so the combiner row must not pass.
    detectExtensions(record, "GL_ARB_multitexture GL_EXT_texture_env_add", nullptr,
                     driver.interface());

    EXPECT_TRUE(record.hasARBMultitexture);
    EXPECT_NE(record.glMultiTexCoord2fvARB, nullptr);
    EXPECT_NE(record.glMultiTexCoord3fvARB, nullptr);
    EXPECT_EQ(record.glActiveTextureARB, nullptr);
    EXPECT_EQ(record.glClientActiveTextureARB, nullptr);
    EXPECT_EQ(record.glMultiTexCoord1fARB, nullptr);
    EXPECT_EQ(record.glMultiTexCoord2fARB, nullptr);
    EXPECT_EQ(record.glMultiTexCoord3fARB, nullptr);
    EXPECT_EQ(record.glMultiTexCoord4fARB, nullptr);
    // The driver would have answered its default of 8, so 0 shows that the count was left alone;
    // the loop below also checks that it was not even asked for.
    EXPECT_EQ(record.maxTextureUnits, 0);
    for (const std::string& entry : driver.log) {
        // Not found at position 0 means the log entry does not begin with "integer", the mark of
        // any integer query.
        EXPECT_EQ(entry.rfind("integer", 0), std::string::npos) << "unit count queried";
    }
}

TEST(ExtensionDetection, UnitCountIsQueriedBeforeTheCombinerEntryPoints) {
    ScriptedDriver driver;
    driver.maxUnits = 3;
    GLExtensions record = {};
    // The two names stand in the opposite order to the row's texts, which must make no difference.
    detectExtensions(record, "GL_EXT_texture_env_combine GL_ARB_multitexture", nullptr,
                     driver.interface());

    EXPECT_EQ(record.maxTextureUnits, 3);
    const std::vector<std::string> expected = {
        "proc glSecondaryColorPointerEXT", "proc glPointParameteriNV",
        "integer GL_MAX_TEXTURE_UNITS_ARB", "proc glMultiTexCoord1fARB",
    };
    // Guards the range taken below, which would run past the end of a shorter log.
    ASSERT_GE(driver.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(driver.log.begin(), driver.log.begin() + 4), expected);
}

TEST(ExtensionDetection, FragmentProgramsAloneFetchNoProgramEntryPoints) {
    ScriptedDriver driver;
    GLExtensions record = {};
    detectExtensions(record, "GL_ARB_fragment_program", nullptr, driver.interface());

    EXPECT_TRUE(record.hasARBFragmentProgram);
    EXPECT_FALSE(record.hasARBVertexProgram);
    EXPECT_EQ(record.glGenProgramsARB, nullptr);
    EXPECT_EQ(record.glBindProgramARB, nullptr);
    EXPECT_EQ(record.glProgramStringARB, nullptr);
    EXPECT_EQ(record.glProgramEnvParameter4fARB, nullptr);
    // The row for fragment programs lists no entry points of its own, so the fetches stop after
    // the untested ones. Code that needs the program functions gets them from the vertex program
    // row.
    EXPECT_EQ(driver.fetched, untested);
}

TEST(ExtensionDetection, FlagFollowsTheStringEvenWhenTheDriverWithholdsEntryPoints) {
    ScriptedDriver driver;
    // One name from each of the two rows, so that both rows are seen to set their flag and to go
    // on with their other entries after a null answer.
    driver.withheld = {"glBindProgramARB", "glMultiTexCoord3fvARB"};
    GLExtensions record = {};
    detectExtensions(record, "GL_ARB_vertex_program GL_ARB_multitexture", nullptr,
                     driver.interface());

    EXPECT_TRUE(record.hasARBVertexProgram);
    EXPECT_TRUE(record.hasARBMultitexture);
    // A set flag therefore does not promise that the entry points are there; a caller has to look
    // at the pointer as well.
    EXPECT_EQ(record.glBindProgramARB, nullptr);
    EXPECT_EQ(record.glMultiTexCoord3fvARB, nullptr);
    EXPECT_NE(record.glGenProgramsARB, nullptr);
    EXPECT_NE(record.glProgramStringARB, nullptr);
}

TEST(ExtensionDetection, LaterRunsOnlyAddFlagsAndRefreshWhatTheyFetch) {
    GLExtensions record = {};
    ScriptedDriver first;
    first.maxUnits = 4;
    detectExtensions(record,
                     "GL_ARB_vertex_program GL_ARB_multitexture GL_EXT_texture_env_combine "
                     "GL_EXT_compiled_vertex_array",
                     "WGL_ARB_pixel_format", first.interface());
    // A copy by value, taken before the later runs write into the same record.
    const GLExtensions afterFirst = record;

    // The same driver again: nothing changes.
    ScriptedDriver same = first;
    // The copied answers stay, so every name gets the address it had in the first run and the
    // records can be equal.
    same.log.clear();
    same.fetched.clear();
    detectExtensions(record,
                     "GL_ARB_vertex_program GL_ARB_multitexture GL_EXT_texture_env_combine "
                     "GL_EXT_compiled_vertex_array",
                     "WGL_ARB_pixel_format", same.interface());
    EXPECT_TRUE(sameRecord(record, afterFirst));

    // A driver with less, handing out other addresses: the earlier flags,
    // unit count and entry points stay; what it fetches is its own.
    ScriptedDriver second;
    // The first run asks for 20 names and uses pool entries 0 to 19; this one starts at 100 and
    // asks for 4. By the written order glMultiTexCoord2fvARB moves from entry 18 to entry 102,
    // which the last two checks below can tell apart.
    second.poolOffset = 100;
    second.maxUnits = 2;
    detectExtensions(record, "GL_ARB_multitexture GL_EXT_texture_env_dot3", nullptr,
                     second.interface());
    std::set<std::string> expectedFlags = setFlags(afterFirst);
    expectedFlags.insert("hasEXTTextureEnvDot3");
    EXPECT_EQ(setFlags(record), expectedFlags);
    // The combiner text is missing this time, so the count is not read again and the driver's 2
    // does not replace the 4.
    EXPECT_EQ(record.maxTextureUnits, 4);
    EXPECT_EQ(record.glGenProgramsARB, afterFirst.glGenProgramsARB);
    EXPECT_EQ(record.glActiveTextureARB, afterFirst.glActiveTextureARB);
    EXPECT_EQ(record.wglChoosePixelFormatARB, afterFirst.wglChoosePixelFormatARB);
    // This name is fetched again by the multitexture row, so the newer driver's address replaces
    // the older one, unlike the three slots above.
    EXPECT_EQ(reinterpret_cast<ExtensionProc>(record.glMultiTexCoord2fvARB),
              second.answers.at("glMultiTexCoord2fvARB"));
    EXPECT_NE(record.glMultiTexCoord2fvARB, afterFirst.glMultiTexCoord2fvARB);
}

// runExtensionDetection writes into a scratch folder of its own.
class ExtensionReport : public testing::Test {
protected:
    // The two WGL variables live as long as the test program, so they are reset to keep one test's
    // string or context from showing up in the next.
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        scriptedWglString = nullptr;
        wglStringAskedWith = nullptr;
    }
    std::optional<std::string> report() const { return readFileText(path); }
    // Must be declared before folder and path, because members are initialised in the order of
    // declaration and both take their value from it.
    ScratchFolder scratch;
    const std::string folder = scratch.path();
    const std::string path = scratch.file("extension.txt");
};

TEST_F(ExtensionReport, HoldsTheStringsBackToBackWithTheWglStringLast) {
    ScriptedDriver driver;
    driver.vendor = "Acme";
    driver.version = "1.4";
    driver.renderer = "Rasteriser";
    // The report adds no separators. The space before the WGL names in the expected text is the
    // one at the end of this string.
    driver.extensions = "GL_ARB_multitexture ";
    driver.wglExtensions = "WGL_ARB_pixel_format WGL_ARB_pbuffer";
    GLExtensions record = {};
    runExtensionDetection(record, driver.interface(), path.c_str());

    EXPECT_EQ(report(),
              "Acme1.4RasteriserGL_ARB_multitexture WGL_ARB_pixel_format WGL_ARB_pbuffer");
    // The value comes from the scripted currentDC, so the context was passed on unchanged to the
    // WGL entry point.
    EXPECT_EQ(wglStringAskedWith, reinterpret_cast<HDC>(0x1234));
    EXPECT_TRUE(record.hasWGLARBPixelFormat);
    EXPECT_TRUE(record.hasWGLARBPbuffer);
    EXPECT_FALSE(record.hasWGLARBRenderTexture);
    EXPECT_EQ(reinterpret_cast<ExtensionProc>(record.wglGetExtensionsStringARB),
              reinterpret_cast<ExtensionProc>(&scriptedGetExtensionsString));
}

TEST_F(ExtensionReport, StepsRunInOrder) {
    ScriptedDriver driver;
    driver.extensions = "GL_EXT_blend_minmax";
    driver.wglExtensions = "WGL_ARB_render_texture";
    GLExtensions record = {};
    runExtensionDetection(record, driver.interface(), path.c_str());

    // The WGL entry point is looked up first, but its string is asked for after the four GL
    // strings, once the current context is known. Detection starts after that, and the WGL row
    // comes after the GL one because the table lists it later. The call to the WGL entry point
    // itself is not logged; currentDC marks its place.
    const std::vector<std::string> expected = {
        "proc wglGetExtensionsStringARB", "string GL_VENDOR", "string GL_VERSION",
        "string GL_RENDERER", "string GL_EXTENSIONS", "currentDC",
        "proc glSecondaryColorPointerEXT", "proc glPointParameteriNV", "proc glBlendEquationEXT",
        "proc wglBindTexImageARB", "proc wglReleaseTexImageARB", "proc wglSetPbufferAttribARB",
    };
    EXPECT_EQ(driver.log, expected);
}

TEST_F(ExtensionReport, MissingStringsLeaveNothingBehind) {
    struct Case {
        const char* vendor;
        const char* version;
        const char* renderer;
        const char* extensions;
        const char* wgl;          // null: no wglGetExtensionsStringARB
        bool wglReturnsNothing;   // the entry point is there but answers null
        const char* expected;
    };
    // A string that is null adds nothing to the report and the others close up: with version and
    // extensions missing, "V", "R" and the WGL string become "VRWGL_ARB_pbuffer". An entry point
    // that is absent and one that answers null must give the same report.
    const Case cases[] = {
        {"V", "1.1", "R", "GL_ARB_vertex_program", nullptr, false, "V1.1RGL_ARB_vertex_program"},
        {"V", "1.1", "R", "GL_ARB_vertex_program", nullptr, true, "V1.1RGL_ARB_vertex_program"},
        {"V", nullptr, "R", nullptr, "WGL_ARB_pbuffer", false, "VRWGL_ARB_pbuffer"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, false, ""},
        {"", "", "", "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScriptedDriver driver;
        driver.vendor = c.vendor;
        driver.version = c.version;
        driver.renderer = c.renderer;
        driver.extensions = c.extensions;
        driver.wglExtensions = c.wgl;
        driver.wglEntryAnswersNull = c.wglReturnsNothing;
        GLExtensions record = {};
        runExtensionDetection(record, driver.interface(), path.c_str());
        // An optional without a value does not equal "", so the cases that expect an empty text
        // still need a report that could be read.
        EXPECT_EQ(report(), c.expected);
        // The expected flag is worked out from the case's own string, with a null string counting
        // as not listed.
        EXPECT_EQ(record.hasARBVertexProgram,
                  c.extensions && std::strstr(c.extensions, "GL_ARB_vertex_program"));
        EXPECT_EQ(record.hasWGLARBPbuffer, c.wgl && std::strstr(c.wgl, "WGL_ARB_pbuffer"));
    }
}

TEST_F(ExtensionReport, IsRewrittenEveryRun) {
    ScriptedDriver longer;
    longer.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program GL_EXT_texture_env_dot3";
    GLExtensions record = {};
    runExtensionDetection(record, longer.interface(), path.c_str());
    const std::optional<std::string> first = report();
    runExtensionDetection(record, longer.interface(), path.c_str());
    // The same text once, not twice: a run that appended to the old report would fail here.
    EXPECT_EQ(report(), first);

    ScriptedDriver shorter;
    shorter.extensions = "GL_EXT_abgr";
    runExtensionDetection(record, shorter.interface(), path.c_str());
    // The new text is shorter than the old, so any tail left from the earlier report would show
    // after it.
    EXPECT_EQ(report(), "Vendor1.3 VersionRendererGL_EXT_abgr");
}

TEST_F(ExtensionReport, AnUnwritableReportChangesNothingElse) {
    ScriptedDriver driver;
    driver.extensions = "GL_ARB_vertex_program GL_EXT_texture_env_dot3";
    GLExtensions record = {};
    // A folder where the file should be cannot be opened for writing.
    runExtensionDetection(record, driver.interface(), folder.c_str());
    // The flags and entry points have to be filled as usual although the report could not be
    // opened, so detection must not depend on the writing.
    EXPECT_TRUE(record.hasARBVertexProgram);
    EXPECT_TRUE(record.hasEXTTextureEnvDot3);
    EXPECT_NE(record.glProgramStringARB, nullptr);

    const std::string missingFolder = folder + "/no/such/extension.txt";
    // Here the parent folders are missing, a second way for opening to fail, and the writer
    // reports it by its result. With a count of 0 there are no strings to write, so the null list
    // goes unread.
    EXPECT_FALSE(writeExtensionReport(missingFolder.c_str(), nullptr, 0));
}

}  // namespace
