// Drawing the program's mesh with client vertex arrays.
#pragma once

// One indexed draw of the whole mesh; needs glClientActiveTextureARB.
void drawMesh();
