in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
// Textures are premultiplied on upload, so filtering and mipmaps never bleed the colour of
// transparent texels into edges; the vertex colour is premultiplied here.
void main() { outColor = texture(uTex, vUv) * vec4(vColor.rgb * vColor.a, vColor.a); }
