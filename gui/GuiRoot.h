/// @file
/// The top of the GUI tree: turns input records into GUI events, keeps the
/// keyboard focus with Tab and arrow navigation, runs the per-frame step and
/// draws the tree with a clip and origin stack. Registered as the service "GUI".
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
/// Which of the old renderer's textures and fonts became which of the new one's after a renderer switch; the renderers
/// own both.
struct RendererObjectReplacements {
    std::map<const IFont*, IFont*> fonts;
    std::map<const Texture*, Texture*> textures;
};

/// The top of the GUI tree (GuiRoot::Instance(), service "GUI"): turns input records into GUI events, keeps the focus,
/// runs the per-frame step and draws the tree. One per process; it owns the components added to it, not the renderer,
/// input or fonts it uses.
class GuiRoot : public GuiNode, public IService {
public:
    /// The one root, created on first use, destroyed at process exit.
    static GuiRoot& Instance();

    ~GuiRoot() override;

    /// GuiNode
    bool HandleEvent(const GuiEvent& e) override;
    void SetActive(Component* c) override;
    Component* GetActive() override { return m_active; }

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

    /// IService
    void OnServiceAdded(const std::string& name, IService* service) override;
    void OnServiceRemoved(const std::string& name, IService* service) override;
    void OnAttach() override;
    void OnDetach() override;

    void Update(float seconds);
    void SetScreenSize(int width, int height);
    /// Sends e to every node below the root, depth first, parents first.
    void Broadcast(const GuiEvent& e);
    uint32_t GetSysColour(int index) const;

    void SetRenderer(IRenderer* r) { m_renderer = r; }
    IRenderer* GetRenderer() const { return m_renderer; }
    IInput* GetInput() const { return m_input; }
    void SetDefaultFont(IFont* f) { m_defaultFont = f; }
    IFont* GetDefaultFont() const { return m_defaultFont; }
    const std::vector<SkinRegion>& GetSkinRegions() const { return m_skinRegions; }
    const std::map<uint32_t, SkinRegion>& GetSkinElements() const { return m_skinElements; }
    void SetSkinRegions(const std::vector<SkinRegion>& regions) { m_skinRegions = regions; }
    void SetSkinElement(uint32_t key, const SkinRegion& region) { m_skinElements[key] = region; }
    varnek::Rect GetClip() const { return m_clip; }
    varnek::Point GetOrigin() const { return m_origin; }
    bool IsClipEmpty() const { return m_clipEmpty; }
    float GetLastDelta() const { return m_lastDelta; }

    /// Keyboard navigation among tab stops.
    static Component* FindTabStop(GuiNode* container, Component* current, bool backwards);
    static Component* FindNeighbour(GuiNode* container, Component* current, int key);

    /// Routes one input record as the input listener does.
    bool HandleInput(const InputEvent& record);

    /// A renderer switch frees every font and texture the old renderer made.
    /// DropRendererObjects takes them out of the root and the whole tree
    /// (drawing and text layout go on without them) and remembers where each
    /// one was; RestoreRendererObjects puts the replacement of each one back
    /// where it was, unless that place has been given something else since.
    /// Objects without a replacement stay out.
    void DropRendererObjects();
    void RestoreRendererObjects(const RendererObjectReplacements& replacements);

private:
    GuiRoot();

    class InputListener : public IListener<InputEvent> {
    public:
        explicit InputListener(GuiRoot* root) : m_root(root) {}
        bool OnEvent(const InputEvent* e) override;
        GuiRoot* m_root;
    };
    class FrameListener : public IListener<WindowEvent> {
    public:
        explicit FrameListener(GuiRoot* root) : m_root(root) {}
        bool OnEvent(const WindowEvent* e) override;
        GuiRoot* m_root;
    };

    void AttachService(const std::string& name, IService* service);
    void DetachService(const std::string& name, IService* service);
    void UpdateTree(Component* c, float seconds);
    void BroadcastTree(GuiNode* node, const GuiEvent& e);
    void DrawFrameOf(Component* c);
    void DropObjectsBelow(GuiNode* node);
    void RestoreObjectsBelow(GuiNode* node, const RendererObjectReplacements& replacements);

    /// Where the dropped renderer objects were. The component keys are only
    /// compared, never followed: a component may be gone by the time the
    /// objects come back.
    struct DroppedRendererObjects {
        IFont* defaultFont = nullptr;
        std::map<size_t, Texture*> skinRegions;
        std::map<uint32_t, Texture*> skinElements;
        std::map<const Component*, IFont*> fonts;
        /// In the order Widget::ReplaceSkinTextures visits them.
        std::map<const Component*, std::vector<Texture*>> skins;
    };

    InputListener m_inputListener{this};
    FrameListener m_frameListener{this};
    std::vector<varnek::Rect> m_clipStack;
    std::vector<varnek::Point> m_originStack;
    float m_lastDelta = 0.0f;
    IFont* m_defaultFont = nullptr;
    IInput* m_input = nullptr;
    EventSource<WindowEvent>* m_windowFrame = nullptr;
    bool m_clipEmpty = false;
    uint32_t m_sysColours[kGuiColourCount] = {};
    Component* m_active = nullptr;
    varnek::Rect m_clip = {0, 0, 0, 0};
    std::vector<SkinRegion> m_skinRegions;
    std::map<uint32_t, SkinRegion> m_skinElements;
    varnek::Point m_origin = {0, 0};
    IRenderer* m_renderer = nullptr;
    DroppedRendererObjects m_dropped;
};
