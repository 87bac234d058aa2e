// The top of the GUI tree: turns input records into GUI events, keeps the
// keyboard focus with Tab and arrow navigation, runs the per-frame step and
// draws the tree with a clip and origin stack. Registered as the service "GUI".
#pragma once

#include <map>
#include <vector>

#include "framework/Events.h"
#include "framework/IService.h"
#include "framework/plugins/InputEvent.h"
#include "gui/Component.h"
#include "gui/GuiNode.h"
#include "gui/SkinRegion.h"

class IFont;
class IInput;
class IRenderer;
class Widget;
struct Texture;

// The fonts and textures of a new renderer that take the places of the old
// renderer's ones (old object -> new object).
struct RendererObjectReplacements {
    std::map<const IFont*, IFont*> fonts;
    std::map<const Texture*, Texture*> textures;
};

class GuiRoot : public GuiNode, public IService {
public:
    // The one root, created on first use, destroyed at process exit.
    static GuiRoot& Instance();

    ~GuiRoot() override;

    // GuiNode
    bool HandleEvent(const GuiEvent& e) override;
    void SetActive(Component* c) override;
    Component* GetActive() override { return active; }

    virtual void SetClip(int x, int y, int w, int h);
    virtual void SetOrigin(int x, int y);
    virtual void PushClipState();
    virtual void PushClip(int x, int y, int w, int h, int ox, int oy);
    virtual void PopClipState();
    virtual void GetClipState(int& x, int& y, int& w, int& h, int& ox, int& oy);
    virtual void CloseByID(int id);
    virtual void CloseComponent(Component* c);
    virtual void DrawComponent(Component* c);
    virtual void DrawChildren(Component* parent);
    virtual void Render();

    // IService
    void OnServiceAdded(const std::string& name, IService* service) override;
    void OnServiceRemoved(const std::string& name, IService* service) override;
    void OnAttach() override;
    void OnDetach() override;

    void Update(float seconds);
    void SetScreenSize(int width, int height);
    // Sends e to every node below the root, depth first, parents first.
    void Broadcast(const GuiEvent& e);
    uint32_t GetSysColour(int index) const;

    void SetRenderer(IRenderer* r) { renderer = r; }
    IRenderer* GetRenderer() const { return renderer; }
    IInput* GetInput() const { return input; }
    void SetDefaultFont(IFont* f) { defaultFont = f; }
    IFont* GetDefaultFont() const { return defaultFont; }
    const std::vector<SkinRegion>& GetSkinRegions() const { return skinRegions; }
    const std::map<uint32_t, SkinRegion>& GetSkinElements() const { return skinElements; }
    void SetSkinRegions(const std::vector<SkinRegion>& regions) { skinRegions = regions; }
    void SetSkinElement(uint32_t key, const SkinRegion& region) { skinElements[key] = region; }
    RECT GetClip() const { return clip; }
    POINT GetOrigin() const { return origin; }
    bool IsClipEmpty() const { return clipEmpty; }
    float GetLastDelta() const { return lastDelta; }

    // Keyboard navigation among tab stops.
    static Component* FindTabStop(GuiNode* container, Component* current, bool backwards);
    static Component* FindNeighbour(GuiNode* container, Component* current, int key);

    // Routes one input record as the input listener does.
    bool HandleInput(const InputEvent& record);

    // A renderer switch frees every font and texture the old renderer made.
    // DropRendererObjects takes them out of the root and the whole tree
    // (drawing and text layout go on without them) and remembers where each
    // one was; RestoreRendererObjects puts the replacement of each one back
    // where it was, unless that place has been given something else since.
    // Objects without a replacement stay out.
    void DropRendererObjects();
    void RestoreRendererObjects(const RendererObjectReplacements& replacements);

private:
    GuiRoot();

    class InputListener : public IListener<InputEvent> {
    public:
        explicit InputListener(GuiRoot* root) : root(root) {}
        bool OnEvent(const InputEvent* e) override;
        GuiRoot* root;
    };
    class FrameListener : public IListener<WindowEvent> {
    public:
        explicit FrameListener(GuiRoot* root) : root(root) {}
        bool OnEvent(const WindowEvent* e) override;
        GuiRoot* root;
    };

    void AttachService(const std::string& name, IService* service);
    void DetachService(const std::string& name, IService* service);
    void UpdateTree(Component* c, float seconds);
    void BroadcastTree(GuiNode* node, const GuiEvent& e);
    void DrawFrameOf(Component* c);
    void DropObjectsBelow(GuiNode* node);
    void RestoreObjectsBelow(GuiNode* node, const RendererObjectReplacements& replacements);

    // Where the dropped renderer objects were. The component keys are only
    // compared, never followed: a component may be gone by the time the
    // objects come back.
    struct DroppedRendererObjects {
        IFont* defaultFont = nullptr;
        std::map<size_t, Texture*> skinRegions;
        std::map<uint32_t, Texture*> skinElements;
        std::map<const Component*, IFont*> fonts;
        // In the order Widget::ReplaceSkinTextures visits them.
        std::map<const Component*, std::vector<Texture*>> skins;
    };

    InputListener inputListener{this};
    FrameListener frameListener{this};
    std::vector<RECT> clipStack;
    std::vector<POINT> originStack;
    float lastDelta = 0.0f;
    IFont* defaultFont = nullptr;
    IInput* input = nullptr;
    EventSource<WindowEvent>* windowFrame = nullptr;
    bool clipEmpty = false;
    uint32_t sysColours[kGuiColourCount] = {};
    Component* active = nullptr;
    RECT clip = {0, 0, 0, 0};
    std::vector<SkinRegion> skinRegions;
    std::map<uint32_t, SkinRegion> skinElements;
    POINT origin = {0, 0};
    IRenderer* renderer = nullptr;
    DroppedRendererObjects dropped;
};
