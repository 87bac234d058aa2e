// A node of the GUI tree: children, parent, deferred deletion, routing of
// pointer events to the child under the pointer, and the per-tree references
// (capture, hovered child, modal child, dragged component).
#pragma once

#include <list>
#include <vector>

#include "framework/EventSource.h"
#include "gui/GuiEvent.h"
#include "platform/Win32Types.h"

class Component;

class GuiNode : public EventSource<GuiNotification>, public IListener<GuiNotification> {
public:
    GuiNode();
    ~GuiNode() override;
    GuiNode(const GuiNode&) = delete;
    GuiNode& operator=(const GuiNode&) = delete;

    virtual void AddChild(GuiNode* child);
    virtual void RemoveChild(GuiNode* child);
    virtual void RemoveAllChildren();
    virtual void DeleteChild(GuiNode* child);
    virtual void DeleteChildren(bool onlyHidden);
    virtual void ToggleChildren();
    virtual void EnableInput(bool enable);
    virtual GuiNode* GetRoot();
    virtual void SetModal(GuiNode* child);
    virtual bool IsBlockedByModal(GuiNode* target);
    virtual bool NotifyFrom(Component* sender, int id, int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);
    virtual void NotifyUp(Component* sender, int id, int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);
    virtual bool HandleEvent(const GuiEvent& e);
    virtual void SetCapture(Component* c);
    virtual void ReleaseCapture();
    virtual void ScreenToClient(POINT& p, Component* c);
    virtual void ScreenToWindow(POINT& p, Component* c);
    virtual void RectToScreen(RECT& r, Component* c);
    virtual void PointToScreen(POINT& p, Component* c);
    virtual void GetClientRect(RECT& out);
    virtual void GetClientOrigin(POINT& out);
    virtual void SetActive(Component* c);
    virtual Component* GetActive();

    // Heard notifications of other nodes: not handled at node level.
    bool OnEvent(const GuiNotification* n) override;

    // The component part of this node, null for the root.
    virtual Component* AsComponent() { return nullptr; }

    // Topmost visible child hit by p (p in this node's client coordinates).
    Component* ChildAt(POINT p, bool deep, bool skipTransparent);

    // Destroys the children queued by DeleteChild.
    void FlushDeleted();

    GuiNode* GetParent() const { return parent; }
    const std::list<GuiNode*>& GetChildren() const { return children; }
    GuiNode* GetHoveredChild() const { return hoveredChild; }
    GuiNode* GetModal() const { return modalChild; }
    Component* GetCapture() { return GetRoot()->capture; }
    Component* GetDragged() { return GetRoot()->dragged; }
    bool IsInputLocked() const { return inputLocked; }
    bool HasChild(const GuiNode* child) const;

protected:
    // Deletes and flushes every child; run by the most derived destructor
    // while the whole object is still intact.
    void DestroyChildren();
    // Drops the references the tree keeps to child (focus, hover, modal, capture).
    void ReleaseHolds(GuiNode* child);
    bool RouteRootEvent(const GuiEvent& e, bool& handled);
    bool RouteToChildren(const GuiEvent& e);

    GuiNode* hoveredChild = nullptr;
    GuiNode* parent = nullptr;
    Component* capture = nullptr;
    GuiNode* modalChild = nullptr;
    RECT clientRect = {0, 0, 0, 0};
    bool inputLocked = false;
    int32_t lastButtons = 0;
    Component* dragged = nullptr;
    std::list<GuiNode*> children;
    std::vector<GuiNode*> toDelete;

    friend class Component;
};
