/*
 * Turns a .cnd file and an optional .strip file into a mesh ready to draw, handing failures back
 * as text. The loader fetches raw bytes no further than the header justifies, a parser validates
 * them into local storage, and accepted results are moved into the mesh. The .cnd file has to come
 * first, because its vertex count is the limit for the strip's indices. Work that may throw for
 * lack of memory sits in the unguarded functions, and the public wrappers turn that exception into
 * a message.
 */
#include "framework/geometry/mesh_files.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "framework/geometry/mesh_prepare.h"
#include "framework/files/regular_file.h"

namespace {

// Assembling the value byte by byte works at any alignment and host byte order: 01 02 00 00 gives
// 1 + 2 * 256 = 513. Four bytes must be readable at p.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Both limits are inclusive. The parser and claimedSize share this test, so they agree on which
// headers are refused.
bool cndClaimWithinBounds(uint32_t vertexCount, uint32_t triangleCount) {
    return vertexCount <= kMaxMeshVertices && triangleCount <= kMaxMeshTriangles;
}

bool stripClaimWithinBounds(uint32_t indexCount) {
    return indexCount <= kMaxStripIndices;
}

// The bits are copied with memcpy because reading them through a cast pointer would break the
// aliasing rules. NaN and infinity pass through, for the caller to reject.
float readF32(const uint8_t* p) {
    const uint32_t bits = readU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Text beyond 255 characters is cut off, not written past the buffer. Variadic arguments are not
// converted to fit the pattern, hence the explicit casts at the calls.
std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

}  // namespace

// Three vertices and one triangle need 8 + 36 + 12 = 56 bytes.
uint64_t cndSizeFromHeader(uint32_t vertexCount, uint32_t triangleCount) {
    return kCndHeaderSize + 12 * uint64_t(vertexCount) + 12 * uint64_t(triangleCount);
}

uint64_t stripSizeFromHeader(uint32_t indexCount) {
    return kStripHeaderSize + 2 * uint64_t(indexCount);
}

// The checks run from header to bounds to length to contents, each relying on the ones before.
// Everything is collected in local vectors and moved to out after the last check, which is how a
// failure leaves out as it was.
bool parseCndBytes(const uint8_t* bytes, size_t size, Mesh& out, std::string& error) {
    if (size < kCndHeaderSize) {
        error = format("it is %llu bytes long, too short for its 8-byte header", (unsigned long long)size);
        return false;
    }
    const uint32_t v = readU32(bytes);
    const uint32_t t = readU32(bytes + 4);
    if (!cndClaimWithinBounds(v, t)) {
        // Only the counts that are over are named.
        if (t <= kMaxMeshTriangles) {
            error = format("it claims %lu vertices, more than the %lu a mesh may have", (unsigned long)v,
                           (unsigned long)kMaxMeshVertices);
        } else if (v <= kMaxMeshVertices) {
            error = format("it claims %lu triangles, more than the %lu a mesh may have", (unsigned long)t,
                           (unsigned long)kMaxMeshTriangles);
        } else {
            error = format("it claims %lu vertices and %lu triangles, more than the %lu and %lu a mesh may have",
                           (unsigned long)v, (unsigned long)t, (unsigned long)kMaxMeshVertices,
                           (unsigned long)kMaxMeshTriangles);
        }
        return false;
    }
    const uint64_t needed = cndSizeFromHeader(v, t);
    // Once this passes, both loops below can advance p without testing for the end of the buffer.
    if (uint64_t(size) < needed) {
        error = format("%lu vertices and %lu triangles need %llu bytes, but the file has %llu",
                       (unsigned long)v, (unsigned long)t, (unsigned long long)needed,
                       (unsigned long long)size);
        return false;
    }

    const uint8_t* p = bytes + kCndHeaderSize;
    std::vector<Vector3> positions(v);
    for (uint32_t i = 0; i < v; ++i, p += 12) {
        positions[i] = Vector3{readF32(p), readF32(p + 4), readF32(p + 8)};
        // A NaN fails every comparison, so the bounding box would pass over it and the size check
        // further down would not notice.
        if (!std::isfinite(positions[i].x) || !std::isfinite(positions[i].y) ||
            !std::isfinite(positions[i].z)) {
            error = format("vertex %lu has a position that is not a finite number",
                               (unsigned long)i);
            return false;
        }
    }
    // The position loop has left p at the first triangle record.
    std::vector<MeshTriangle> triangles(t);
    for (uint32_t i = 0; i < t; ++i) {
        MeshTriangle& tri = triangles[i];
        for (int k = 0; k < 3; ++k, p += 4) {
            tri.indices[k] = readU32(p);
            // prepareMesh indexes the positions without a check, so this one must hold. With v = 0
            // every index is refused, so a mesh without vertices cannot have triangles.
            if (tri.indices[k] >= v) {
                error = format("triangle %lu uses vertex %lu of %lu", (unsigned long)i,
                               (unsigned long)tri.indices[k], (unsigned long)v);
                return false;
            }
        }
        // Placeholders until prepareMesh computes both from the positions.
        tri.faceNormal = Vector3{0.0f, 0.0f, 0.0f};
        tri.normalLength = 0.0f;
    }

    // A mesh must have a size to be fitted to the view.
    if (v > 0) {
        const float largest = largestExtent(positions.data(), v);
        if (!fitsTheView(largest)) {
            // A positive size that does not fit is either infinite or so small that the scale
            // overflows: 4.5 / 1e-38 is 4.5e38, above the largest float of about 3.4e38.
            if (largest > 0.0f) {
                error = format("its size %g cannot be scaled to the view", double(largest));
            } else {
                error = format("all its %lu vertices lie at one point", (unsigned long)v);
            }
            return false;
        }
    }

    out.vertexCount = v;
    out.triangleCount = t;
    out.positions = std::move(positions);
    out.triangles = std::move(triangles);
    return true;
}

// Follows the same order of checks as parseCndBytes and replaces indices only on success. A count
// of zero is valid and gives an empty strip.
bool parseStripBytes(const uint8_t* bytes, size_t size, uint32_t vertexCount,
                     std::vector<uint32_t>& indices, std::string& error) {
    if (size < kStripHeaderSize) {
        error = format("it is %llu bytes long, too short for its 4-byte header", (unsigned long long)size);
        return false;
    }
    const uint32_t n = readU32(bytes);
    if (!stripClaimWithinBounds(n)) {
        error = format("it claims %lu strip indices, more than the %lu a mesh may have", (unsigned long)n,
                       (unsigned long)kMaxStripIndices);
        return false;
    }
    const uint64_t needed = stripSizeFromHeader(n);
    if (uint64_t(size) < needed) {
        error = format("%lu strip indices need %llu bytes, but the file has %llu",
                       (unsigned long)n, (unsigned long long)needed, (unsigned long long)size);
        return false;
    }
    // Widened to 32 bits because drawMesh passes the indices as GL_UNSIGNED_INT.
    std::vector<uint32_t> read(n);
    const uint8_t* p = bytes + kStripHeaderSize;
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        // Zero-extended: 0xFFFF is vertex 65535, never -1.
        read[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        if (read[i] >= vertexCount) {
            error = format("strip index %lu uses vertex %lu of %lu", (unsigned long)i,
                           (unsigned long)read[i], (unsigned long)vertexCount);
            return false;
        }
    }
    indices = std::move(read);
    return true;
}

namespace {

// How far a file of that kind reaches by its header; a header that claims
// more than the bounds reaches no further than itself.
uint64_t claimedSize(MeshFileKind kind, const uint8_t* header) {
    // The caller must have read the whole header of this kind, as no length is passed to check
    // against.
    if (kind == MeshFileKind::cnd) {
        const uint32_t v = readU32(header);
        const uint32_t t = readU32(header + 4);
        // This equals what has been read already, so the loop in readMeshFile does not run.
        if (!cndClaimWithinBounds(v, t)) return kCndHeaderSize;
        return cndSizeFromHeader(v, t);
    }
    const uint32_t n = readU32(header);
    if (!stripClaimWithinBounds(n)) return kStripHeaderSize;
    return stripSizeFromHeader(n);
}

}  // namespace

// Reads the header first and lets it decide how much more to fetch. A file that ends early still
// counts as complete: the parser compares the size with the header and reports the shortage.
MeshFileRead readMeshFile(const char* path, MeshFileKind kind, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // A file that is there but does not open (a folder, a FIFO, not allowed)
    // is no file at all, as one that is missing: only reads can fail.
    OpenedFile opened = openRegularFile(path, "rb");
    if (!opened.file) return MeshFileRead::notOpened;
    std::FILE* file = opened.file.get();

    const size_t headerSize = kind == MeshFileKind::cnd ? kCndHeaderSize : kStripHeaderSize;
    bytes.resize(headerSize);
    const size_t got = std::fread(bytes.data(), 1, headerSize, file);
    // Shrunk to what arrived, so the size of bytes is the true length; an empty file leaves it at
    // zero.
    bytes.resize(got);
    uint64_t wanted = got;
    // A partial header claims nothing, so wanted stays at got and the loop is skipped.
    if (got == headerSize) wanted = claimedSize(kind, bytes.data());
    // In chunks, so a header that claims more than the file holds costs no
    // more memory than the file itself.
    const size_t chunk = 1 << 16;
    while (!std::ferror(file) && !std::feof(file) && bytes.size() < wanted) {
        const size_t at = bytes.size();
        // With 120008 bytes wanted and 8 read, the steps are 65536 and then 54464.
        const size_t step = size_t(std::min<uint64_t>(chunk, wanted - at));
        bytes.resize(at + step);
        const size_t n = std::fread(bytes.data() + at, 1, step, file);
        bytes.resize(at + n);
    }
    return std::ferror(file) ? MeshFileRead::failed : MeshFileRead::complete;
}

namespace {

// Every failure to read the mesh ends the program, and its message says so.
std::string endingTheProgram(const std::string& text) {
    return text + ".\nprogram will exit...";
}

std::string cannotRead(const char* path) {
    return endingTheProgram(std::string("cannot read mesh file ") + path);
}

std::string damaged(const char* path, const std::string& what) {
    return endingTheProgram(std::string("mesh file ") + path + " is damaged: " + what);
}

std::string noMemoryFor(const char* path) {
    return endingTheProgram(std::string("not enough memory to load mesh file ") + path);
}

// Lives in loadMeshFiles, outside the try block, so that the names are still there for the message
// when an exception unwinds the loading.
struct MeshFileNames {
    char cnd[512] = "";
    char strip[512] = "";
};

// Can throw std::bad_alloc, which readCndInto catches. A read or parse failure leaves m untouched,
// but a fault found after prepareMesh leaves the new data in it.
bool readCndUnguarded(const char* path, Mesh& m, std::string& message) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The .cnd file is required, so one that does not open is an error just like a failed read.
    if (readMeshFile(path, MeshFileKind::cnd, bytes) != MeshFileRead::complete) {
        message = cannotRead(path);
        return false;
    }
    Mesh read;
    if (!parseCndBytes(bytes.data(), bytes.size(), read, error)) {
        message = damaged(path, error);
        return false;
    }
    // The strip-related fields belong to the other file and survive a reload.
    m.vertexCount = read.vertexCount;
    m.triangleCount = read.triangleCount;
    m.positions = std::move(read.positions);
    m.triangles = std::move(read.triangles);
    prepareMesh(m);
    // Finite positions can still leave single precision on the way: centred
    // near the largest float, or in a summed normal (see prepareMesh).
    const std::string fault = preparedMeshFault(m);
    if (!fault.empty()) {
        message = damaged(path, fault);
        return false;
    }
    return true;
}

bool loadMeshFilesUnguarded(const char* base, Mesh& m, std::string& message,
                            MeshFileNames& names) {
    const int cndLength = std::snprintf(names.cnd, sizeof names.cnd, "%s.cnd", base);
    const int stripLength = std::snprintf(names.strip, sizeof names.strip, "%s.strip", base);
    // snprintf returns the length it needed, even when it cut the text. With the six characters of
    // ".strip", a base of 505 gives 511 and fits, while 506 gives 512 and is refused before any
    // file is opened.
    if (cndLength < 0 || size_t(cndLength) >= sizeof names.cnd || stripLength < 0 ||
        size_t(stripLength) >= sizeof names.strip) {
        message = endingTheProgram(std::string("mesh file name ") + base +
                                   ".strip is too long (at most 511 characters)");
        return false;
    }

    if (!readCndInto(names.cnd, m, message)) return false;

    // Fitted already; a second pass changes the positions only by rounding.
    fitMeshToView(m.positions.data(), m.vertexCount);

    std::vector<uint8_t> bytes;
    const MeshFileRead stripRead = readMeshFile(names.strip, MeshFileKind::strip, bytes);
    // Only a failed read is fatal here; a strip that does not open leaves the triangle list to
    // draw from.
    if (stripRead == MeshFileRead::failed) {
        message = cannotRead(names.strip);
        return false;
    }
    if (stripRead == MeshFileRead::complete) {
        std::vector<uint32_t> strip;
        std::string error;
        if (!parseStripBytes(bytes.data(), bytes.size(), m.vertexCount, strip, error)) {
            message = damaged(names.strip, error);
            return false;
        }
        // useStrips is not changed here: a loaded strip is available, but the existing setting
        // decides whether drawMesh uses it.
        m.stripIndexCount = uint32_t(strip.size());
        m.stripIndices = std::move(strip);
    } else if (m.useStrips == 1) {
        // Without this, drawMesh would draw from strip indices that are empty or left over from an
        // earlier load.
        m.useStrips = 0;
    }

    // glDrawElements needs tightly packed indices, while each MeshTriangle also holds its normal,
    // so they are copied out: triangle 2 fills elements 6, 7 and 8. The list is built even when a
    // strip was loaded.
    m.triangleIndices.resize(size_t(m.triangleCount) * 3);
    for (uint32_t i = 0; i < m.triangleCount; ++i) {
        m.triangleIndices[size_t(i) * 3] = m.triangles[i].indices[0];
        m.triangleIndices[size_t(i) * 3 + 1] = m.triangles[i].indices[1];
        m.triangleIndices[size_t(i) * 3 + 2] = m.triangles[i].indices[2];
    }
    return true;
}

}  // namespace

// Within the bounds an allocation still fails where memory is short; that
// is told like damage, not left to end the process unexplained.
bool readCndInto(const char* path, Mesh& m, std::string& message) {
    try {
        return readCndUnguarded(path, m, message);
    } catch (const std::bad_alloc&) {
        message = noMemoryFor(path);
        return false;
    }
}

bool loadMeshFiles(const char* base, Mesh& m, std::string& message) {
    MeshFileNames names;
    try {
        return loadMeshFilesUnguarded(base, m, message, names);
    } catch (const std::bad_alloc&) {
        // The .cnd file's own failures are caught above: what runs short here
        // is the strip's.
        message = noMemoryFor(names.strip);
        return false;
    }
}
