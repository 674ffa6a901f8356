/* One frozen moment drawn again and again on llvmpipe: the same immediate-mode
 * GL_QUADS stream, the same matrices, every frame. Prints how many distinct
 * pictures N frames give and how many pixels differ from the first frame.
 *
 *   cc -O2 frozen_frame.c -o frozen_frame $(pkg-config --cflags --libs sdl2) -lGL -lGLU -lm
 *   ./frozen_frame [inside|outside|far] [frames] [points]
 *
 * "inside" puts the eye 0.2 from a wall of the box, so the walls beside and
 * behind it cross the near plane; "outside" looks at the same box from where
 * no triangle reaches the near plane; "far" looks from there too, with the
 * far plane through the middle of the box.
 */
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { W = 640, H = 480 };

static void vertex(int face, float u, float w, float y) {
    float p[3];
    switch (face) {
    case 0: p[0] = u; p[1] = y; p[2] = w; break;
    case 1: p[0] = u; p[1] = -y; p[2] = -w; break;
    case 2: p[0] = y; p[1] = u; p[2] = w; break;
    case 3: p[0] = -y; p[1] = -u; p[2] = w; break;
    case 4: p[0] = u; p[1] = w; p[2] = y; break;
    default: p[0] = -u; p[1] = w; p[2] = -y; break;
    }
    glColor3f(0.5f + p[0] / 9.0f, 0.5f + p[1] / 9.0f, 0.5f + p[2] / 9.0f);
    glVertex3fv(p);
}

/* Six faces of 17 x 17 quads, each face reaching 0.05 past its neighbours. */
static void drawBox(void) {
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f)
        for (float u = -4.0f; u <= 4.0f; u += 0.5f)
            for (float w = -4.0f; w <= 4.0f; w += 0.5f) {
                vertex(f, u - 0.25f, w - 0.25f, -4.2f);
                vertex(f, u - 0.25f, w + 0.25f, -4.2f);
                vertex(f, u + 0.25f, w + 0.25f, -4.2f);
                vertex(f, u + 0.25f, w - 0.25f, -4.2f);
            }
    glEnd();
}

int main(int argc, char** argv) {
    const char* where = argc > 1 ? argv[1] : "inside";
    int inside = strcmp(where, "inside") == 0;
    int farCut = strcmp(where, "far") == 0;
    int frames = argc > 2 ? atoi(argv[2]) : 24;
    int extra = argc > 3 ? atoi(argv[3]) : 1;
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("frozen", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) { fprintf(stderr, "no GL context: %s\n", SDL_GetError()); return 1; }
    printf("%s, eye %s the box%s, %d frames\n", (const char*)glGetString(GL_RENDERER),
           inside ? "inside" : "outside", farCut ? ", far plane through it" : "", frames);

    static unsigned char first[W * H * 3], now[W * H * 3], seen[64][W * H * 3];
    int distinct = 0;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    for (int n = 0; n < frames; ++n) {
        glClearColor(0.2f, 0.2f, 0.3f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, (double)W / H, (double)0.1f, farCut ? 15.6 : 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (inside)
            gluLookAt(3.2, 2.0, 2.4, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        else
            gluLookAt(12.0, 6.0, 9.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        drawBox();
        glFlush();
        /* Vertices more (1 unless asked), as a frame's other drawing would send:
         * they move where in the driver's vertex buffer the next frame starts. */
        glPointSize(8.0f);
        glBegin(GL_POINTS);
        for (int k = 0; k < extra; ++k) glVertex3f(1.0f, 1.0f, 1.0f);
        glEnd();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, now);
        if (n == 0) memcpy(first, now, sizeof now);
        int known = 0;
        for (int k = 0; k < distinct && !known; ++k) known = memcmp(seen[k], now, sizeof now) == 0;
        if (!known && distinct < 64) memcpy(seen[distinct++], now, sizeof now);
        int changed = 0, most = 0;
        for (int i = 0; i < W * H; ++i) {
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                int e = abs(now[3 * i + c] - first[3 * i + c]);
                if (e > d) d = e;
            }
            changed += d > 0;
            if (d > most) most = d;
        }
        if (changed) printf("  frame %d: %d pixels off the first frame, up to %d levels\n", n, changed, most);
        SDL_GL_SwapWindow(window);
    }
    printf("%d distinct pictures\n", distinct);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
