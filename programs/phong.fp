!!ARBfp1.0
# Per-pixel Phong, fragment half, for one light: base map on unit 0, bump map
# (tangent-space normals packed as 0.5 n + 0.5) on unit 1, gloss map on
# unit 2. The light and eye vectors arrive in the same tangent frame as the
# bump normals, so only normalisations, dot products and LIT remain here.
#
# program.env[0]  ambient factor
# program.env[1]  diffuse factor
# program.env[2]  specular scale
# program.env[3]  x: specular exponent

ATTRIB uv = fragment.texcoord[0];
ATTRIB lightIn = fragment.texcoord[1];
ATTRIB eyeIn = fragment.texcoord[2];
PARAM ambient = program.env[0];
PARAM diffuse = program.env[1];
PARAM specular = program.env[2];
PARAM shininess = program.env[3];
PARAM unpack = { 2.0, -1.0, 0.0, 0.0 };
# The light fades as 1 - d^2 / 144, gone only 12 units away: past the
# farthest point of the room a light on its path can reach (about 10.9, to
# the far corner). It keeps the near walls from drowning the highlights.
PARAM falloff = { -0.0069444444, 1.0, 0.0, 0.0 };
TEMP base, gloss, n, l, v, h, lit, colour, reach;

TEX base, uv, texture[0], 2D;
TEX n, uv, texture[1], 2D;
TEX gloss, uv, texture[2], 2D;

# Filtering shortens the packed normals; renormalise so distant tiles keep
# their brightness.
MAD n, n, unpack.x, unpack.y;
DP3 n.w, n, n;
RSQ n.w, n.w;
MUL n.xyz, n, n.w;

DP3 l.w, lightIn, lightIn;
MAD_SAT reach.x, l.w, falloff.x, falloff.y;
RSQ l.w, l.w;
MUL l.xyz, lightIn, l.w;

DP3 v.w, eyeIn, eyeIn;
RSQ v.w, v.w;
MUL v.xyz, eyeIn, v.w;

ADD h.xyz, l, v;
DP3 h.w, h, h;
RSQ h.w, h.w;
MUL h.xyz, h, h.w;

# LIT gives max(N.L, 0) in y and, only where N.L > 0, max(N.H, 0)^exponent
# in z, so no highlight shows on the side turned away from the light.
DP3 lit.x, n, l;
DP3 lit.y, n, h;
MOV lit.w, shininess.x;
LIT lit, lit;
MUL lit.yz, lit, reach.x;

MAD colour, diffuse, lit.y, ambient;
MUL colour, colour, base;
MUL gloss, gloss, specular;
MAD result.color.xyz, gloss, lit.z, colour;
MOV result.color.w, base.w;

END
