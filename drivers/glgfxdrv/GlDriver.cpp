/*
 * Draws sprites, quads and meshes with OpenGL into an offscreen target, then copies that target to
 * the window, with black bars where the shapes differ. Quads become clip-space vertices that Emit
 * gathers in m_batch while the state stays the same; Flush applies the state and streams them.
 * Meshes keep their own buffers and are drawn at once. Init makes the context, the program and the
 * targets in that order, and Shutdown releases them. Changing the clip, clearing, presenting,
 * reading back or drawing a mesh flushes first, so that pending vertices land in order and under
 * the settings they were issued with.
 */
#include "drivers/glgfxdrv/GlDriver.h"

#include "drivers/glgfxdrv/GlContext.h"
#include "drivers/glgfxdrv/GlFunctions.h"
#include "framework/Log.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/Presentation.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every GL object the drivers of this process made and deleted.
GlObjectCount g_objects;

// Counts a name GL has just handed out and passes it through, so it can wrap the creating call. GL
// answers 0 when it could not create an object, and 0 is not counted, because Forget will not
// count it as deleted either.
GLuint Made(GLuint name)
{
    if (name != 0)
        ++g_objects.created;
    return name;
}

// Deletes an object, counts it and sets the caller's variable to 0, so a second call on the same
// variable neither deletes nor counts again. The context that owns the name must be current.
void Forget(GLuint& name, void (*remove)(GLuint))
{
    if (name == 0)
        return;
    remove(name);
    ++g_objects.deleted;
    name = 0;
}

// The New functions wrap GL's array-style generators for one object and pass the name through
// Made. Objects made by calling glGen directly would upset the balance of created and deleted that
// Shutdown reports.
GLuint NewTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return Made(name);
}

GLuint NewBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return Made(name);
}

GLuint NewArray()
{
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return Made(name);
}

GLuint NewFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return Made(name);
}

GLuint NewRenderbuffer()
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    return Made(name);
}

GLuint NewSampler()
{
    GLuint name = 0;
    glGenSamplers(1, &name);
    return Made(name);
}

// The Delete functions give GL's deleters the one plain signature Forget takes: most of GL's want
// a count and a pointer, and their calling convention can differ from that of an ordinary
// function.
void DeleteTexture(GLuint name)
{
    glDeleteTextures(1, &name);
}
void DeleteBuffer(GLuint name)
{
    glDeleteBuffers(1, &name);
}
void DeleteArray(GLuint name)
{
    glDeleteVertexArrays(1, &name);
}
void DeleteFramebuffer(GLuint name)
{
    glDeleteFramebuffers(1, &name);
}
void DeleteRenderbuffer(GLuint name)
{
    glDeleteRenderbuffers(1, &name);
}
void DeleteSampler(GLuint name)
{
    glDeleteSamplers(1, &name);
}
void DeleteProgram(GLuint name)
{
    glDeleteProgram(name);
}
void DeleteShader(GLuint name)
{
    glDeleteShader(name);
}

// One shader serves both paths. With uMesh off, positions are already in clip space and pass
// through; with it on, they are transformed and optionally lit here. The last line turns a depth
// of 0 to w into GL's -w to w: z = 0 gives -w and z = w gives w. In the lighting, three squarings
// make h to the 8th power and h * h makes the 16th. A zero-length normal gets ambient light alone,
// which avoids a division by zero.
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aNormal;
uniform bool uMesh;
uniform mat4 uMatrix;
uniform mat4 uWorld;
uniform bool uLit;
uniform bool uSpecular;
uniform vec3 uAmbient;
uniform vec3 uDiffuse;
uniform vec3 uHighlight;
uniform vec3 uLightDir;
uniform vec3 uHalf;
out vec4 vColour;
out vec2 vUv;
void main()
{
    // Positions arrive in clip space (depth 0 to w) or, for meshes, as
    // row vectors for the matrices of the caller's convention.
    vec4 clip = aPosition;
    vec4 colour = aColour;
    if (uMesh) {
        clip = uMatrix * vec4(aPosition.xyz, 1.0);
        if (uLit) {
            vec3 n = (uWorld * vec4(aNormal, 0.0)).xyz;
            float nn = dot(n, n);
            float ndotl = 0.0;
            float s = 0.0;
            if (nn > 0.0) {
                float inv = inversesqrt(nn);
                ndotl = max(dot(n, uLightDir) * inv, 0.0);
                if (uSpecular && ndotl > 0.0) {
                    float h = max(dot(n, uHalf) * inv, 0.0);
                    h *= h;
                    h *= h;
                    h *= h;
                    s = h * h;
                }
            }
            colour.rgb = min(colour.rgb * (uAmbient + uDiffuse * ndotl) + uHighlight * s, vec3(1.0));
        }
    }
    vColour = colour;
    vUv = aUv;
    gl_Position = vec4(clip.xy, 2.0 * clip.z - clip.w, clip.w);
}
)";

// uAlphaTest selects the test: 0 keeps every pixel, 1 drops alpha at or below uAlphaReference, 2
// drops alpha below one half. The threshold 127.5 / 255 lies between two 8-bit steps, so 127 is
// dropped and 128 kept, whatever the rounding.
const char kFragmentShader[] = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D uTexture;
uniform bool uTextured;
uniform int uAlphaTest;
uniform float uAlphaReference;
out vec4 fragColour;
void main()
{
    vec4 c = vColour;
    if (uTextured)
        c *= texture(uTexture, vUv);
    if (uAlphaTest == 1 && c.a <= uAlphaReference)
        discard;
    if (uAlphaTest == 2 && c.a < 127.5 / 255.0)
        discard;
    fragColour = c;
}
)";

// Where a surface of surfaceW x surfaceH lands in an output: centred, scaled
// to fit, in the platform's integer arithmetic.
void Letterbox(int surfaceW, int surfaceH, int outW, int outH, int box[4])
{
    // Tries the full output width first and falls back to the full height if that is too tall. A
    // 640 x 480 surface in 1920 x 1080 gives h = 1440, which is over 1080, so h becomes 1080 and w
    // 1440, and the box is 240, 0, 1440, 1080. The surface sizes are divisors and must not be 0;
    // Init refuses such sizes.
    int w = outW;
    int h = static_cast<int>(static_cast<int64_t>(outW) * surfaceH / surfaceW);
    if (h > outH) {
        h = outH;
        w = static_cast<int>(static_cast<int64_t>(outH) * surfaceW / surfaceH);
    }
    box[0] = (outW - w) / 2;
    box[1] = (outH - h) / 2;
    // A very flat or narrow surface can scale down to 0 pixels, and a texture or renderbuffer of
    // that size could not be drawn into, so a side is at least 1.
    box[2] = std::max(1, w);
    box[3] = std::max(1, h);
}

// Returns 0 on failure, after logging GL's message. ok starts at 0, so if glCreateShader itself
// gave 0 and the status query writes nothing, that too counts as a failure.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = Made(glCreateShader(kind));
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
        LogError("GlDriver: a shader does not compile: %s", text);
        Forget(shader, DeleteShader);
    }
    return shader;
}

} // namespace

// Adds the GL name to the shared Texture description. The name is deleted in ReleaseObjects, not
// by a destructor, because deleting needs a current context.
struct GlDriver::GlTexture : Texture {
    static constexpr uint32_t kTag = 0x54584C47; // "GLXT"
    GLuint name = 0;
};

// A mesh with its vertices already in GL memory. corners counts vertices, three to a face, not
// floats; format is kept because DrawMesh needs it to choose the lighting and the texture.
struct GlDriver::GlMesh {
    uint32_t format = 0;
    GLuint array = 0, buffer = 0;
    int corners = 0;
};

GlDriver::GlDriver() : RendererBase("GlDriver") {}

GlDriver::~GlDriver() = default;

GlObjectCount GlDriver::ObjectCount()
{
    return g_objects;
}

bool GlDriver::CreateContext(HWND window)
{
    std::unique_ptr<GlContext> context = CreateGlContext();
    if (!context->Create(window))
        return false;
    // The member is set only once the context exists, so a failed Create leaves no half-made
    // context for MakeCurrent to use. The strings below can be queried only after that too.
    m_context = std::move(context);
    Log("GlDriver: %s on %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Builds the program, the streaming buffer and the samplers; needs the context current. On failure
// it may leave some of them made, and Init then calls ReleaseObjects to delete them.
bool GlDriver::CreatePrograms()
{
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    // One of the two may have compiled; Forget skips the one that is 0 and deletes the other.
    if (vertex == 0 || fragment == 0) {
        Forget(vertex, DeleteShader);
        Forget(fragment, DeleteShader);
        return false;
    }
    m_program = Made(glCreateProgram());
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    // GL keeps a deleted shader alive while it is attached to a program. Detaching first lets the
    // deletion take effect at once; the linked program no longer needs the shaders.
    glDetachShader(m_program, vertex);
    glDetachShader(m_program, fragment);
    Forget(vertex, DeleteShader);
    Forget(fragment, DeleteShader);
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(m_program, sizeof text - 1, nullptr, text);
        LogError("GlDriver: the shaders do not link: %s", text);
        return false;
    }
    // The program stays in use until ReleaseObjects, so ApplyState and DrawMesh set uniforms
    // without selecting it again. A second program would have to restore this one after its draws.
    glUseProgram(m_program);
    m_uniformMesh = glGetUniformLocation(m_program, "uMesh");
    m_uniformMatrix = glGetUniformLocation(m_program, "uMatrix");
    m_uniformWorld = glGetUniformLocation(m_program, "uWorld");
    m_uniformLit = glGetUniformLocation(m_program, "uLit");
    m_uniformSpecular = glGetUniformLocation(m_program, "uSpecular");
    m_uniformAmbient = glGetUniformLocation(m_program, "uAmbient");
    m_uniformDiffuse = glGetUniformLocation(m_program, "uDiffuse");
    m_uniformHighlight = glGetUniformLocation(m_program, "uHighlight");
    m_uniformLightDir = glGetUniformLocation(m_program, "uLightDir");
    m_uniformHalf = glGetUniformLocation(m_program, "uHalf");
    m_uniformTextured = glGetUniformLocation(m_program, "uTextured");
    m_uniformAlphaTest = glGetUniformLocation(m_program, "uAlphaTest");
    m_uniformAlphaReference = glGetUniformLocation(m_program, "uAlphaReference");
    // Texture unit 0 is the one on which ApplyState binds both the texture and the sampler.
    glUniform1i(glGetUniformLocation(m_program, "uTexture"), 0);
    glUniform1i(m_uniformMesh, 0);

    m_streamArray = NewArray();
    m_streamBuffer = NewBuffer();
    // The vertex array records the layout set below together with the buffer it reads from, so
    // later draws need only bind the array. Location 3, the normal, stays disabled here, since the
    // shader reads it for lit meshes only.
    glBindVertexArray(m_streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamVertices * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    m_streamUsed = 0;
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));

    // The index is a pair of bits: 1 for linear magnification, 2 for linear minification. Index 2,
    // for example, is nearest when enlarged and linear when reduced. ApplyState builds the same
    // index. A bound sampler overrides the filters stored in the texture, so one texture can be
    // drawn with different filters.
    for (int i = 0; i < 4; ++i) {
        m_samplers[i] = NewSampler();
        glSamplerParameteri(m_samplers[i], GL_TEXTURE_MAG_FILTER, (i & 1) ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(m_samplers[i], GL_TEXTURE_MIN_FILTER, (i & 2) ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(m_samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(m_samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return true;
}

// Makes the offscreen targets match the window, and is cheap when nothing changed, so BeginFrame
// can call it each time. Drawing is done at the letterboxed window size, not the surface size: a
// 640 x 480 surface in a 1920 x 1080 window is drawn at 1440 x 1080. New targets start black, so a
// resize loses the picture drawn so far.
bool GlDriver::SizeTargets()
{
    // The surface size is the starting value for the query below.
    int drawableW = m_width, drawableH = m_height;
    m_context->DrawableSize(&drawableW, &drawableH);
    int box[4];
    Letterbox(m_width, m_height, std::max(1, drawableW), std::max(1, drawableH), box);
    if (m_frameBuffer != 0 && box[2] == m_targetWidth && box[3] == m_targetHeight)
        return true;
    // Pending vertices belong to the old target and must be drawn before it is deleted.
    Flush();
    DestroyTargets();
    m_targetWidth = box[2];
    m_targetHeight = box[3];
    // The lambda leaves its framebuffer bound. m_frameBuffer is therefore made last: the depth
    // buffer, the completeness check and the clear below all act on the framebuffer bound at that
    // moment.
    auto colourTarget = [](GLuint* buffer, GLuint* colour, int w, int h) {
        *buffer = NewFramebuffer();
        *colour = NewTexture();
        glBindTexture(GL_TEXTURE_2D, *colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, *buffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *colour, 0);
    };
    colourTarget(&m_shownBuffer, &m_shownColour, m_targetWidth, m_targetHeight);
    // This one keeps the surface size; ReadTarget scales into it when the target has another size.
    colourTarget(&m_smallBuffer, &m_smallColour, m_width, m_height);
    colourTarget(&m_frameBuffer, &m_frameColour, m_targetWidth, m_targetHeight);
    m_frameDepth = NewRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, m_frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, m_targetWidth, m_targetHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_frameDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        LogError("GlDriver: cannot draw into a %d x %d target", m_targetWidth, m_targetHeight);
        return false;
    }
    glViewport(0, 0, m_targetWidth, m_targetHeight);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // glClear obeys both the depth mask and the scissor rectangle, so either one left over from
    // earlier drawing could leave part of the new target uncleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The lambda bound other textures and the depth mask was set directly, so what ApplyState
    // remembers no longer matches GL.
    m_stateKnown = false;
    // The new m_shownBuffer holds no presented picture yet; until Present fills it, SaveScreenshot
    // reads the frame being drawn.
    m_presentedValid = false;
    // m_clip is in surface pixels, so its scissor rectangle has to be worked out again for the new
    // target size.
    ApplyClip();
    Log("GlDriver: drawing %d x %d at %d x %d", m_width, m_height, m_targetWidth, m_targetHeight);
    if (std::getenv("VARNEK_GL_REPORT") != nullptr)
        std::fprintf(stderr, "glgfxdrv: drawing %d x %d at %d x %d\n", m_width, m_height, m_targetWidth,
                     m_targetHeight);
    return true;
}

void GlDriver::DestroyTargets()
{
    Forget(m_frameBuffer, DeleteFramebuffer);
    Forget(m_frameColour, DeleteTexture);
    Forget(m_frameDepth, DeleteRenderbuffer);
    Forget(m_shownBuffer, DeleteFramebuffer);
    Forget(m_shownColour, DeleteTexture);
    Forget(m_smallBuffer, DeleteFramebuffer);
    Forget(m_smallColour, DeleteTexture);
}

// Gives back what the driver holds, and also serves to clean up after an Init that failed halfway.
// GL names are deleted first, while the context still exists and the lists still hold them; then
// the lists are emptied, and the context goes last.
void GlDriver::ReleaseObjects()
{
    // Pending vertices are dropped, not drawn: their target and textures are about to be deleted.
    m_batch.clear();
    if (m_context != nullptr && MakeCurrent()) {
        for (auto& texture : m_textures)
            Forget(texture->name, DeleteTexture);
        for (GLuint& font : m_fontTextures)
            Forget(font, DeleteTexture);
        for (auto& mesh : m_meshes) {
            Forget(mesh->array, DeleteArray);
            Forget(mesh->buffer, DeleteBuffer);
        }
        DestroyTargets();
        for (GLuint& sampler : m_samplers)
            Forget(sampler, DeleteSampler);
        Forget(m_streamArray, DeleteArray);
        Forget(m_streamBuffer, DeleteBuffer);
        // GL puts off deleting a program that is in use, so it is deselected first.
        glUseProgram(0);
        Forget(m_program, DeleteProgram);
    }
    ReleaseShared();
    m_textures.Clear();
    m_meshes.Clear();
    if (m_context != nullptr) {
        m_context->Destroy();
        m_context.reset();
    }
    // Clears the remembered size along with the targets it described.
    m_targetWidth = m_targetHeight = 0;
}

// GL calls act on whichever context is current on the calling thread, so methods that touch GL
// call this first and give up if it fails. It also answers false before Init and after
// ReleaseObjects, when there is no context.
bool GlDriver::MakeCurrent()
{
    return m_context != nullptr && m_context->MakeCurrent();
}

// Returns false and releases whatever was made if any step fails. Calling it on a running driver
// shuts that one down first, which deletes its textures and meshes. Sizes from 1 to 4096 are
// accepted.
bool GlDriver::Init(int width, int height, int, HWND window, int, IEnvironment* environment)
{
    if (m_initialised)
        Shutdown();
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        LogError("GlDriver::Init cannot draw %d x %d", width, height);
        return false;
    }
    m_window = window;
    m_environment = environment;
    m_width = width;
    m_height = height;
    // The order matters: the program and the targets are GL objects and need the context that the
    // first step makes.
    if (!CreateContext(window) || !CreatePrograms() || !SizeTargets()) {
        ReleaseObjects();
        m_window = nullptr;
        return false;
    }
    ResetState();
    m_context->SetSwapInterval(IsVsyncEnabled() ? 1 : 0);
    // SizeTargets has already applied whatever m_clip held before, so the full surface is set and
    // applied here.
    m_clip[0] = m_clip[1] = 0;
    m_clip[2] = m_width;
    m_clip[3] = m_height;
    ApplyClip();
    m_fullscreen = IsWindowFullscreen(m_window);
    m_initialised = true;
    return true;
}

void GlDriver::Shutdown()
{
    LeaveFullscreen();
    ReleaseObjects();
    // Read after ReleaseObjects, so that the deletions just made are included. The counts are for
    // the whole process, so objects of another live driver show up in them too.
    const GlObjectCount count = g_objects;
    if (m_initialised)
        Log("GlDriver: shut down; GL objects made %lld, deleted %lld", static_cast<long long>(count.created),
            static_cast<long long>(count.deleted));
    // A run can ask for the count (and the sizes drawn at) on standard
    // error, where it checks them.
    if (m_initialised && std::getenv("VARNEK_GL_REPORT") != nullptr)
        std::fprintf(stderr, "glgfxdrv: GL objects live after shut-down: %lld (made %lld, deleted %lld)\n",
                     static_cast<long long>(count.Live()), static_cast<long long>(count.created),
                     static_cast<long long>(count.deleted));
    m_initialised = false;
    m_window = nullptr;
    m_environment = nullptr;
}

// Rebuilds the targets if the window's drawable size has changed; otherwise it changes nothing.
void GlDriver::ResetDevice()
{
    if (!m_initialised || !MakeCurrent())
        return;
    SizeTargets();
}

// False means that the context is not available or the targets could not be made, and the frame
// cannot be drawn. The target is not cleared here: the last picture stays unless the size changed.
bool GlDriver::BeginFrame()
{
    if (!m_initialised || !MakeCurrent())
        return false;
    // A window resized or made full screen behind the program's back.
    return SizeTargets();
}

void GlDriver::EndFrame()
{
    Flush();
}

// Copies the finished frame into m_shownBuffer, and from there to the window. The copy lets
// SaveScreenshot save the picture last shown even while the next one is half drawn, and
// m_frameBuffer keeps its contents for a program that draws over the previous frame.
void GlDriver::Present(int, int)
{
    if (!m_initialised || !MakeCurrent())
        return;
    Flush();
    // Blits and clears are cut off by the scissor rectangle; ApplyClip turns it back on at the
    // end.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shownBuffer);
    glBlitFramebuffer(0, 0, m_targetWidth, m_targetHeight, 0, 0, m_targetWidth, m_targetHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    m_presentedValid = true;
    int drawableW = 0, drawableH = 0;
    // The window may have been resized since the targets were made, so the box is worked out
    // afresh. If its size still equals the target's, pixels are copied one to one; otherwise they
    // are scaled with a linear filter.
    m_context->DrawableSize(&drawableW, &drawableH);
    int box[4];
    Letterbox(m_width, m_height, std::max(1, drawableW), std::max(1, drawableH), box);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    // Paints the bars around the picture, since the window's back buffer has no dependable
    // contents after a swap.
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_shownBuffer);
    glBlitFramebuffer(0, 0, m_targetWidth, m_targetHeight, box[0], box[1], box[0] + box[2], box[1] + box[3],
                      GL_COLOR_BUFFER_BIT,
                      box[2] == m_targetWidth && box[3] == m_targetHeight ? GL_NEAREST : GL_LINEAR);
    m_context->SwapBuffers();
    // Drawing code does not bind a framebuffer itself; it relies on m_frameBuffer being bound, so
    // whoever binds another must put it back.
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    ApplyClip();
}

// No Flush is needed here: vertices already in the batch carry their own DrawState, worked out
// when they were emitted. Vertical sync is the one state passed on at once; set before Init, it is
// picked up there through IsVsyncEnabled.
void GlDriver::SetRenderState(int state, uint32_t value, int extra)
{
    RendererBase::SetRenderState(state, value, extra);
    if (state == kRenderStateVerticalSync && MakeCurrent())
        m_context->SetSwapInterval(value != 0 ? 1 : 0);
}

void GlDriver::ApplyClip()
{
    if (m_frameBuffer == 0)
        return;
    // Edges scaled onto the target, rounded to the nearest target pixel;
    // rows counted from the bottom.
    auto scaleX = [this](int64_t x) { return static_cast<GLint>((x * m_targetWidth + m_width / 2) / m_width); };
    auto scaleY = [this](int64_t y) { return static_cast<GLint>((y * m_targetHeight + m_height / 2) / m_height); };
    // Both edges are scaled, not an edge and a width, so neighbouring clip rectangles meet without
    // a gap or an overlap. With a surface 640 wide and a target 960 wide, edge 101 becomes (101 *
    // 960 + 320) / 640 = 152, whichever rectangle it belongs to.
    GLint x0 = scaleX(m_clip[0]), x1 = scaleX(int64_t{m_clip[0]} + m_clip[2]);
    GLint y0 = scaleY(m_clip[1]), y1 = scaleY(int64_t{m_clip[1]} + m_clip[3]);
    glEnable(GL_SCISSOR_TEST);
    // GL measures the rectangle from the bottom left, so the lower edge y1 gives its origin.
    glScissor(x0, m_targetHeight - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void GlDriver::SetClipRect(const int* rect)
{
    // The clip rectangle is not part of DrawState, so vertices waiting in the batch must be drawn
    // under the old one first.
    Flush();
    ClampClipRect(rect, m_clip);
    if (m_initialised && MakeCurrent())
        ApplyClip();
}

void GlDriver::GetClipRect(int* out)
{
    if (out)
        std::memcpy(out, m_clip, sizeof m_clip);
}

// Fills with the background render state, depth with the 1.0 set in SizeTargets. Pending vertices
// are flushed first, or they would appear on top of the cleared surface.
void GlDriver::Clear(int colour, int depth)
{
    if (!m_initialised || !MakeCurrent())
        return;
    Flush();
    GLbitfield mask = 0;
    if (colour) {
        const uint32_t c = m_states[kRenderStateBackground];
        glClearColor(Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // The depth mask also governs glClear, and the last state applied may have turned it off.
        // Since this goes behind ApplyState's back, the remembered state is discarded.
        glDepthMask(GL_TRUE);
        m_stateKnown = false;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Clear fills the whole surface, whatever the clip rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    ApplyClip();
}

// ---- drawing ------------------------------------------------------------------

// 0 replace, 1 alpha, 2 additive.
int GlDriver::BlendOf(RasterBlend blend)
{
    // kOpaque and kAlphaTest both replace the pixel; TriangleDrawState tells them apart through
    // alphaTest.
    return blend == RasterBlend::kAlpha ? 1 : blend == RasterBlend::kAdditive ? 2 : 0;
}

// Takes a snapshot of the current render states as the GL settings they lead to. Later changes of
// render state do not affect it, which is what allows vertices to wait in the batch.
GlDriver::DrawState GlDriver::TriangleDrawState(unsigned texture, uint32_t regionFlags) const
{
    const TriangleSettings settings = TriangleState(regionFlags);
    DrawState s;
    s.texture = texture;
    s.blend = BlendOf(settings.blend);
    s.alphaTest = settings.blend == RasterBlend::kOpaque ? 1 : settings.blend == RasterBlend::kAlphaTest ? 2 : 0;
    // The half step puts the threshold between two 8-bit values, so that float rounding cannot tip
    // the comparison. Reference 127 gives 127.5 / 255 = 0.5: alpha 127 (0.498) is discarded and
    // 128 (0.502) kept.
    if (s.alphaTest == 1)
        s.alphaReference = (static_cast<float>(settings.alphaReference) + 0.5f) / 255.0f;
    s.depth = settings.depth;
    s.magnifyLinear = settings.bilinearMagnify;
    s.minifyLinear = settings.bilinearMinify;
    s.cull = settings.cull;
    return s;
}

// Brings GL to the given state, and skips the work when that state is already set. Code that
// changes one of these settings directly must set m_stateKnown to false, or a later draw may
// wrongly be skipped past here.
void GlDriver::ApplyState(const DrawState& s)
{
    if (m_stateKnown && s == m_applied)
        return;
    if (s.blend == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Colour is blended by source alpha, over the target for 1 and added to it for 2. The
        // second pair of factors, zero and one, leaves the target's own alpha as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, s.blend == 1 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE, GL_ZERO, GL_ONE);
    }
    if (s.depth) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so a surface drawn again at the same depth covers the earlier one.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    // The picture is shown as drawn (rows bottom up), so a triangle that
    // turns clockwise on screen turns clockwise for GL: a back face.
    if (s.cull == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(s.cull == kCullClockwise ? GL_BACK : GL_FRONT);
    }
    glUniform1i(m_uniformTextured, s.texture != 0);
    glUniform1i(m_uniformAlphaTest, s.alphaTest);
    glUniform1f(m_uniformAlphaReference, s.alphaReference);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glBindSampler(0, m_samplers[(s.magnifyLinear ? 1 : 0) | (s.minifyLinear ? 2 : 0)]);
    m_applied = s;
    m_stateKnown = true;
}

// Appends copies of the vertices, so the caller's array may go away afterwards. A different state
// first draws what is waiting, which keeps the order of drawing. The count should be a multiple of
// three, since Flush draws whole triangles.
void GlDriver::Emit(const DrawState& state, const Vertex* vertices, int count)
{
    if (!m_batch.empty() && !(state == m_batchState))
        Flush();
    m_batchState = state;
    m_batch.insert(m_batch.end(), vertices, vertices + count);
}

void GlDriver::Flush()
{
    if (m_batch.empty())
        return;
    // Without a context the vertices cannot be drawn, now or in order later, so they are dropped.
    if (!MakeCurrent()) {
        m_batch.clear();
        return;
    }
    ApplyState(m_batchState);
    glBindVertexArray(m_streamArray);
    // The buffer binding is not part of the vertex array, and CreateMesh leaves its own buffer
    // bound. Without this line the storage and mapping calls below could write into a mesh.
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    // Batches are appended to one large buffer written without waiting for
    // the draws that read its earlier parts; only a full buffer is replaced
    // by fresh storage. (Replacing it for every batch makes a software GL
    // draw everything queued so far first.)
    const size_t count = m_batch.size();
    if (m_streamUsed + count > kStreamVertices) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamVertices * sizeof(Vertex)), nullptr,
                     GL_STREAM_DRAW);
        m_streamUsed = 0;
    }
    for (size_t done = 0; done < count;) {
        // A batch larger than the buffer goes in pieces of whole triangles.
        const size_t piece = std::min(count - done, kStreamVertices - m_streamUsed) / 3 * 3;
        if (piece == 0)
            break;
        // Unsynchronised mapping means GL does not guard against overwriting data that queued
        // draws still read. That holds here because m_streamUsed only moves forward until
        // glBufferData supplies fresh storage. If mapping fails, the rest of the batch is dropped.
        void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_streamUsed * sizeof(Vertex)),
                                        static_cast<GLsizeiptr>(piece * sizeof(Vertex)),
                                        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (target == nullptr)
            break;
        std::memcpy(target, m_batch.data() + done, piece * sizeof(Vertex));
        // GL does not allow drawing from a buffer that is still mapped this way.
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(m_streamUsed), static_cast<GLsizei>(piece));
        m_streamUsed += piece;
        done += piece;
        if (done < count) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamVertices * sizeof(Vertex)), nullptr,
                         GL_STREAM_DRAW);
            m_streamUsed = 0;
        }
    }
    m_batch.clear();
}

// Takes surface pixels, with y pointing down, and texture coordinates already divided by the
// texture size. On a 640 x 480 surface, x = 320 becomes 0, y = 0 becomes 1 at the top and y = 480
// becomes -1. Depth is 0 and w is 1.
void GlDriver::PixelQuad(const DrawState& state, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                         float v1, uint32_t colour)
{
    const float sx = 2.0f / static_cast<float>(m_width), sy = 2.0f / static_cast<float>(m_height);
    const float cx0 = x0 * sx - 1.0f, cx1 = x1 * sx - 1.0f;
    const float cy0 = 1.0f - y0 * sy, cy1 = 1.0f - y1 * sy;
    const float r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0), a = Channel(colour, 24);
    const Vertex corners[4] = {{cx0, cy0, 0, 1, r, g, b, a, u0, v0},
                               {cx1, cy0, 0, 1, r, g, b, a, u1, v0},
                               {cx0, cy1, 0, 1, r, g, b, a, u0, v1},
                               {cx1, cy1, 0, 1, r, g, b, a, u1, v1}};
    // Corners run top left, top right, bottom left, bottom right. The two triangles share the
    // diagonal from 1 to 2 and turn the same way, so culling would treat them alike.
    const Vertex triangles[6] = {corners[0], corners[1], corners[2], corners[1], corners[3], corners[2]};
    Emit(state, triangles, 6);
}

// Transforms the corners here, not in the shader, so quads with different matrices can share a
// batch. The corners are row vectors times the matrix, which puts the translation in m[12] to
// m[15]. w is kept and not divided out, because GL needs it for clipping and for
// perspective-correct texturing. The corner order is that of PixelQuad.
void GlDriver::DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, Texture* texture,
                               uint32_t regionFlags)
{
    const float* m = WorldViewProjection();
    const float r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0), a = Channel(colour, 24);
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const float* p = corners[i];
        v[i] = {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
                p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14],
                p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15],
                r,
                g,
                b,
                a,
                uv[i][0],
                uv[i][1]};
    }
    const Vertex triangles[6] = {v[0], v[1], v[2], v[1], v[3], v[2]};
    Emit(TriangleDrawState(texture ? static_cast<GlTexture*>(texture)->name : 0, regionFlags), triangles, 6);
}

// Nothing is drawn for a region whose texture m_textures does not find, or for an empty texture or
// rectangle. The size checks also keep the divisions by tw and th valid.
void GlDriver::DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int, int)
{
    if (!m_initialised || !region)
        return;
    GlTexture* texture = m_textures.Find(region->texture);
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return;
    const SpriteRect sprite = SpriteOf(x, y, *region, w, h);
    if (sprite.width <= 0 || sprite.height <= 0)
        return;
    const float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
    DrawState state = TriangleDrawState(texture->name, region->flags);
    // Sprites take their blending from the region's flags and ignore depth, culling and alpha
    // test, whatever the render states say; the filters still follow those states.
    state.blend = BlendOf(SpriteBlend(region->flags));
    state.alphaTest = 0;
    state.alphaReference = 0;
    state.depth = false;
    state.cull = 0;
    PixelQuad(state, static_cast<float>(x), static_cast<float>(y), static_cast<float>(int64_t{x} + sprite.width),
              static_cast<float>(int64_t{y} + sprite.height), sprite.u0 / tw, sprite.v0 / th, sprite.u1 / tw,
              sprite.v1 / th, colour);
}

void GlDriver::FillRect(int x, int y, int w, int h, uint32_t colour, int, int, int, int)
{
    if (!m_initialised || w <= 0 || h <= 0)
        return;
    // Blending and alpha test stay as the render states have them. With no texture the filters
    // have no effect, and giving them fixed values keeps a change of filter from splitting the
    // batch.
    DrawState state = TriangleDrawState(0, 0);
    state.depth = false;
    state.cull = 0;
    state.magnifyLinear = state.minifyLinear = false;
    // Only what lies on the surface, so that far-off corners keep their
    // precision.
    const float x0 = static_cast<float>(std::clamp<int64_t>(x, 0, m_width));
    const float y0 = static_cast<float>(std::clamp<int64_t>(y, 0, m_height));
    const float x1 = static_cast<float>(std::clamp<int64_t>(int64_t{x} + w, 0, m_width));
    const float y1 = static_cast<float>(std::clamp<int64_t>(int64_t{y} + h, 0, m_height));
    // After clamping, a rectangle wholly off the surface has no width or no height left.
    if (x1 <= x0 || y1 <= y0)
        return;
    PixelQuad(state, x0, y0, x1, y1, 0, 0, 0, 0, colour);
}

// ---- textures ---------------------------------------------------------------

unsigned GlDriver::Upload(const uint32_t* argb, int width, int height)
{
    GLuint name = NewTexture();
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The new texture is now bound in place of the one ApplyState remembers. Pending vertices are
    // not harmed: Flush goes through ApplyState, which binds theirs again.
    m_stateKnown = false;
    return name;
}

bool GlDriver::DeviceReady()
{
    return m_initialised && MakeCurrent();
}

// m_textures owns the result, and callers hold a plain pointer that ends with ReleaseObjects at
// the latest. The pixels are copied into GL, so the picture is not needed for drawing afterwards.
Texture* GlDriver::MakeTexture(Picture picture)
{
    if (!DeviceReady())
        return nullptr;
    auto texture = std::make_unique<GlTexture>();
    DescribeTexture(*texture, GlTexture::kTag, picture);
    texture->name = Upload(picture.pixels.data(), picture.width, picture.height);
    return m_textures.Add(std::move(texture));
}

Texture* GlDriver::FindTexture(const Texture* texture) const
{
    return m_textures.Find(texture);
}

// ---- light and meshes -------------------------------------------------------

int GlDriver::CreateMesh(const MeshData* mesh, uint32_t vertexFormat)
{
    if (!m_initialised || !mesh || !MakeCurrent())
        return 0;
    // Every face's three corners: position, colour, texture coordinates, normal.
    std::vector<float> corners;
    // Three corners to a face, twelve floats to a corner. Corners are not shared between faces,
    // because texture coordinates and normals belong to the face.
    corners.reserve(mesh->faces.size() * 3 * 12);
    ForEachMeshCorner(*mesh, vertexFormat, [&](const MeshVertex& v, const MeshFace& face, int k, uint32_t colour) {
        const float corner[12] = {v.x,
                                  v.y,
                                  v.z,
                                  Channel(colour, 16),
                                  Channel(colour, 8),
                                  Channel(colour, 0),
                                  Channel(colour, 24),
                                  face.u[k],
                                  face.v[k],
                                  face.normal[k][0],
                                  face.normal[k][1],
                                  face.normal[k][2]};
        corners.insert(corners.end(), corner, corner + 12);
    });
    auto out = std::make_unique<GlMesh>();
    out->format = vertexFormat;
    // A mesh without faces gets 0 corners and still a handle; DrawMesh then draws nothing.
    out->corners = static_cast<int>(corners.size() / 12);
    out->array = NewArray();
    out->buffer = NewBuffer();
    glBindVertexArray(out->array);
    glBindBuffer(GL_ARRAY_BUFFER, out->buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    // The offsets follow the order of the corner array above: position at float 0, colour at 3,
    // texture coordinates at 7, normal at 9. The two must change together. Position has three
    // floats, and the shader supplies the fourth as 1.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    // Puts the streaming array back, so that later attribute or draw calls do not touch this
    // mesh's array by accident.
    glBindVertexArray(m_streamArray);
    m_meshes.Add(std::move(out));
    // Failure returns 0 above, so callers can tell it from a usable handle.
    return m_meshes.LastHandle();
}

void GlDriver::DrawMesh(int handle, int, int)
{
    const GlMesh* found = m_meshes.At(handle);
    if (!m_initialised || !found || !MakeCurrent())
        return;
    const GlMesh& mesh = *found;
    if (mesh.corners == 0)
        return;
    // Meshes bypass the batch, so what was issued earlier has to be drawn first.
    Flush();
    const MeshLighting light = MeshLight(mesh.format);
    const unsigned texture =
        (mesh.format & kVertexTexture) && m_currentTexture ? static_cast<const GlTexture*>(m_currentTexture)->name : 0;
    // Uses the same state cache as Flush; the next Flush compares its own state with this one and
    // changes GL if they differ.
    ApplyState(TriangleDrawState(texture, 0));
    glUniform1i(m_uniformMesh, 1);
    // GL_FALSE loads the row-vector matrix as GL columns, which in effect transposes it. The
    // shader's matrix times vector thus gives the same result as the sums in DrawQuadCorners.
    glUniformMatrix4fv(m_uniformMatrix, 1, GL_FALSE, WorldViewProjection());
    glUniformMatrix4fv(m_uniformWorld, 1, GL_FALSE, World());
    glUniform1i(m_uniformLit, light.lit);
    glUniform1i(m_uniformSpecular, light.specular);
    glUniform3fv(m_uniformAmbient, 1, light.ambient);
    glUniform3fv(m_uniformDiffuse, 1, light.diffuse);
    glUniform3fv(m_uniformHighlight, 1, light.highlight);
    glUniform3fv(m_uniformLightDir, 1, light.toLight);
    glUniform3fv(m_uniformHalf, 1, light.half);
    glBindVertexArray(mesh.array);
    glDrawArrays(GL_TRIANGLES, 0, mesh.corners);
    glBindVertexArray(m_streamArray);
    // Flush does not set uMesh. Left at 1, it would send the next quads, already in clip space,
    // through the mesh's matrix.
    glUniform1i(m_uniformMesh, 0);
}

// ---- fonts and text ---------------------------------------------------------

bool GlDriver::AddFontPicture(const BitmapFont& font)
{
    if (!DeviceReady())
        return false;
    const Picture& sheet = font.Sheet();
    // The position in this list is the font index DrawGlyphCell receives, so pictures must be
    // added in the same order as the fonts.
    m_fontTextures.push_back(Upload(sheet.pixels.data(), sheet.width, sheet.height));
    return true;
}

void GlDriver::DropFontPictures()
{
    // The GL textures are deleted with the context's other objects.
    m_fontTextures.clear();
}

// font counts from 0 in m_fontTextures, while Fonts().At takes a number one higher: index 0 looks
// up 1. The index is not checked here, so it must belong to a loaded font. Cell coordinates are in
// sheet pixels and are divided by the sheet size.
void GlDriver::DrawGlyphCell(size_t font, const GlyphCell& cell, RasterBlend blend)
{
    const Picture& sheet = Fonts().At(static_cast<int>(font) + 1)->Sheet();
    DrawState state;
    state.texture = m_fontTextures[font];
    state.blend = BlendOf(blend);
    const float tw = static_cast<float>(sheet.width), th = static_cast<float>(sheet.height);
    PixelQuad(state, static_cast<float>(cell.x), static_cast<float>(cell.y),
              static_cast<float>(int64_t{cell.x} + cell.width), static_cast<float>(int64_t{cell.y} + cell.height),
              static_cast<float>(cell.u) / tw, static_cast<float>(cell.v) / th,
              static_cast<float>(cell.u + cell.width) / tw, static_cast<float>(cell.v + cell.height) / th, cell.colour);
}

// ---- reading frames back ----------------------------------------------------

bool GlDriver::ReadTarget(unsigned framebuffer, std::vector<uint32_t>& argb)
{
    if (!m_initialised || !MakeCurrent())
        return false;
    Flush();
    glDisable(GL_SCISSOR_TEST);
    GLuint source = framebuffer;
    if (m_targetWidth != m_width || m_targetHeight != m_height) {
        // Reduced to the surface size, each surface pixel the average of
        // what it covers on the target.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_smallBuffer);
        glBlitFramebuffer(0, 0, m_targetWidth, m_targetHeight, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = m_smallBuffer;
    }
    std::vector<uint32_t> rows(static_cast<size_t>(m_width) * m_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // Restores the framebuffer and the scissor rectangle that drawing relies on.
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    ApplyClip();
    argb.resize(rows.size());
    for (int y = 0; y < m_height; ++y) {
        // GL returns the bottom row first, so rows are swapped end for end: with height 480,
        // output row 0 comes from row 479. The alpha is overwritten because blending leaves it
        // without a useful meaning for a picture.
        const uint32_t* from = &rows[static_cast<size_t>(m_height - 1 - y) * m_width];
        uint32_t* to = &argb[static_cast<size_t>(y) * m_width];
        for (int x = 0; x < m_width; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    return true;
}

bool GlDriver::ReadFrame(std::vector<uint32_t>& argb)
{
    return ReadTarget(m_frameBuffer, argb);
}

// Flush alone hands the vertices to GL; glFinish then waits until GL has carried out the drawing.
void GlDriver::Finish()
{
    if (m_initialised && MakeCurrent()) {
        Flush();
        glFinish();
    }
}

void GlDriver::SaveScreenshot(const char* path)
{
    if (!m_initialised || !path)
        return;
    std::vector<uint32_t> pixels;
    // Prefers the picture last presented. Before the first Present, or after the targets were
    // rebuilt, that copy has no valid contents, so the frame in progress is read instead.
    if (!ReadTarget(m_presentedValid ? m_shownBuffer : m_frameBuffer, pixels))
        return;
    ::SaveScreenshot(m_environment, path, pixels.data(), m_width, m_height, m_name);
}
