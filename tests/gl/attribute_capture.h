// Captures what a draw sends to OpenGL, per vertex, through feedback mode:
// a small vertex program passes the position (scaled into the clip volume),
// one chosen texture unit's coordinate (or another attribute, unchanged) and
// the normal (in the colour) on.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/geometry/vector3.h"
#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"

struct CapturedVertex {
    Vector3 position;   // as sent, undoing the program's scale and the viewport
    Vector3 normal;     // as sent
    float coord[4];     // the chosen unit's coordinate as sent (s, t, r, q)
};

// One polygon as OpenGL rasterises it (quads may arrive split).
using CapturedPolygon = std::vector<CapturedVertex>;

constexpr float kCaptureScale = 0.1f;  // the room reaches 4.25; clip space reaches 1

inline std::string captureProgramText(const std::string& attribute) {
    return "!!ARBvp1.0\n"
           "PARAM half = {0.5, 0.5, 0.5, 0.5};\n"
           "MUL result.position.xyz, vertex.position, 0.1;\n"
           "MOV result.position.w, 1.0;\n"
           "MAD result.color, vertex.normal, half, half;\n"
           "MOV result.texcoord[0], " + attribute + ";\n"
           "END\n";
}

// Draws with draw() in feedback mode and returns its polygons, with the
// attribute (e.g. "vertex.normal") in each vertex's coord, or fails the
// test. The viewport is 640 x 480 and depth range 0 to 1.
template <typename Draw>
std::vector<CapturedPolygon> capturePolygons(const std::string& attribute, Draw draw) {
    std::vector<CapturedPolygon> polygons;
    GLuint program = 0;
    glExtensions.glGenProgramsARB(1, &program);
    glExtensions.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    const std::string text = captureProgramText(attribute);
    glExtensions.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                                    GLsizei(text.size()), text.c_str());
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    EXPECT_EQ(errorAt, -1) << "capture program refused";
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, 640, 480);
    glDepthRange(0.0, 1.0);

    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glExtensions.glDeleteProgramsARB(1, &program);
    EXPECT_GE(used, 0) << "feedback buffer overflowed";

    const int perVertex = 12;  // x y z w, r g b a, s t r q
    for (GLint at = 0; at < used;) {
        const int token = int(buffer[size_t(at++)]);
        int count = 0;
        if (token == GL_POLYGON_TOKEN) {
            count = int(buffer[size_t(at++)]);
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        CapturedPolygon polygon;
        for (int v = 0; v < count; ++v, at += perVertex) {
            const GLfloat* f = &buffer[size_t(at)];
            CapturedVertex c;
            c.position = {(f[0] / 320.0f - 1.0f) / kCaptureScale, (f[1] / 240.0f - 1.0f) / kCaptureScale,
                          (f[2] * 2.0f - 1.0f) / kCaptureScale};
            c.normal = {f[4] * 2.0f - 1.0f, f[5] * 2.0f - 1.0f, f[6] * 2.0f - 1.0f};
            std::memcpy(c.coord, f + 8, sizeof c.coord);
            polygon.push_back(c);
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

// The same, with the texture coordinate of one unit in each vertex's coord.
template <typename Draw>
std::vector<CapturedPolygon> capturePolygons(int unit, Draw draw) {
    return capturePolygons("vertex.texcoord[" + std::to_string(unit) + "]", draw);
}

inline bool near(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}
