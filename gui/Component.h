/// @file
/// The component: geometry, state flags, caption, colours, font, its own
/// reaction to every event type and the notifications it sends.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/GuiNode.h"

class Description;
class IFont;

enum GuiColourCount : int {
    kGuiColourCount = 31
};

/// A GUI component: geometry, state flags, caption, colours, font, its reaction to every event type and the
/// notifications it sends. A component belongs to the node it is added to (AddChild), which deletes it; the font is the
/// renderer's.
class Component : public GuiNode {
public:
    using Callback = std::function<void(const GuiNotification&)>;
    struct CallbackEntry {
        const void* object;
        Callback function;
    };

    explicit Component(int id);
    Component(int x, int y, int width, int height, int id);
    ~Component() override;

    /// A new object of the same class with the same settings (not its children).
    virtual Component* Clone() const;
    const std::string& GetClassName() const { return m_className; }

    /// GuiNode
    void AddChild(GuiNode* child) override;
    void RemoveChild(GuiNode* child) override;
    void RemoveAllChildren() override;
    bool HandleEvent(const GuiEvent& e) override;
    void GetClientRect(varnek::Rect& out) override;
    void GetClientOrigin(varnek::Point& out) override;
    Component* AsComponent() override { return this; }

    virtual Component* FindByID(int id);
    virtual bool Notify(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);
    virtual void NotifyUp(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);
    using GuiNode::NotifyUp;
    virtual std::string GetCaption() const;
    virtual uint32_t SetStyle(uint32_t bits, uint32_t mask);
    virtual uint32_t SetFlags(uint32_t bits, uint32_t mask);
    virtual void AdjustSize(varnek::Point& size, bool grow);
    virtual void UpdateClientRect();
    virtual void Tick(float seconds);
    virtual bool IsInClient(varnek::Point p);
    virtual bool IsHovered() const;
    virtual bool HitTest(varnek::Point p);
    virtual void SetCaption(const std::string& text);
    virtual void SetCaption(const char* text);
    virtual int GetEdgeWidth(int side);
    virtual int GetEdgeHeight(int side);
    virtual void LoadProperties(const Description* description);
    virtual void SaveProperties(Description* description);
    virtual void SetFont(IFont* font);

    void SetPosition(int x, int y);
    void SetSize(int width, int height);
    void Enable(bool enable);
    void Show(bool show);
    void Activate();
    void SetEdge(uint32_t bits, uint32_t mask);
    uint32_t GetColour(int index) const;
    void SetColour(int index, uint32_t argb);
    bool IsVisible() const { return (m_flags & (CF_Dead | CF_Hidden)) == 0; }
    bool IsEnabled() const { return (m_flags & (CF_Dead | CF_Disabled)) == 0; }
    bool IsActive() const { return (m_flags & CF_Active) != 0; }
    bool IsDead() const { return (m_flags & CF_Dead) != 0; }
    uint32_t GetStyle() const { return m_style; }
    uint32_t GetEdge() const { return m_edge; }
    uint32_t GetFlags() const { return m_flags; }
    varnek::Point GetPosition() const { return {m_x, m_y}; }
    varnek::Point GetSize() const { return {m_width, m_height}; }
    int GetID() const { return m_id; }
    int GetHottipID() const { return m_hottipId; }
    int GetTextAlignment() const { return m_textAlignment; }
    void SetTextAlignment(int alignment) { m_textAlignment = alignment; }
    IFont* GetFont() const { return m_font; }
    Component* GetParentComponent() const { return parentComponent; }
    Component* GetOwner() const { return m_owner; }
    varnek::Rect GetLocalRect() const { return {0, 0, m_width, m_height}; }
    varnek::Rect GetScreenRect() const;
    /// True when other is this component, one of its parent components, or an
    /// owner along the owner chain.
    bool IsRelated(const Component* other) const;
    static bool IsRelated(const Component* c, const Component* other);

    /// Calls function with every notification of this code, before listeners.
    void AddCallback(int code, const void* object, Callback function);
    template <class T>
    void AddCallback(int code, T* object, void (T::*member)(const GuiNotification&))
    {
        AddCallback(code, static_cast<const void*>(object),
                    [object, member](const GuiNotification& n) { (object->*member)(n); });
    }
    void RemoveCallbacks(const void* object);

    /// Text layout with the component's font.
    varnek::Point AlignText(const std::string& text, uint32_t alignment, const varnek::Rect* area);
    void WrapLines(const std::string& text, varnek::Rect& area, std::vector<std::string>& lines, bool measure);
    void SplitLines(const std::string& text, varnek::Rect& box, std::vector<std::string>& lines, bool measure);

    /// Events queued for the next GUI update (handed to HandleEvent then).
    void QueueEvent(const GuiEvent& e) { m_eventQueue.QueueRecord(e); }
    void DrainEvents() { m_eventQueue.DrainQueue(); }
    IListener<GuiEvent>* GetEventQueue() { return &m_eventQueue; }

protected:
    Component(const Component& other);
    /// The reaction of the component itself, once routing did not handle e.
    bool OwnReaction(const GuiEvent& e);
    int TextWidth(const std::string& text) const;
    int LineHeight() const;

    class EventQueue : public IListener<GuiEvent> {
    public:
        explicit EventQueue(Component* owner) : m_owner(owner) {}
        bool OnEvent(const GuiEvent* e) override;
        Component* m_owner;
    };

    std::string m_className = "Component";
    EventQueue m_eventQueue{this};
    uint32_t m_edge = 0;
    uint32_t m_style = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    varnek::Point m_grab = {0, 0};
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_flags = 0;
    std::string m_caption;
    int32_t m_id = 0;
    int32_t m_hottipId = 0;
    int32_t m_textAlignment = 15;
    uint32_t m_colours[kGuiColourCount] = {};
    Component* parentComponent = nullptr;
    Component* m_owner = nullptr;
    std::map<int32_t, std::vector<CallbackEntry>> m_callbacks;
    IFont* m_font = nullptr;

    friend class GuiNode;
    friend class GuiRoot;
};
