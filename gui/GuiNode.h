/// @file
/// A node of the GUI tree: children, parent, deferred deletion, routing of
/// pointer events to the child under the pointer, and the per-tree references
/// (capture, hovered child, modal child, dragged component).
#pragma once

#include <list>
#include <vector>

#include "framework/EventSource.h"
#include "gui/GuiEvent.h"
#include "platform/SystemTypes.h"

class Component;

/// A node of the GUI tree: children, parent, deferred deletion, routing of pointer events, capture and focus. A node
/// owns its children and deletes them (DeleteChild, DeleteChildren or its own destruction).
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
    virtual void ScreenToClient(varnek::Point& p, Component* c);
    virtual void ScreenToWindow(varnek::Point& p, Component* c);
    virtual void RectToScreen(varnek::Rect& r, Component* c);
    virtual void PointToScreen(varnek::Point& p, Component* c);
    virtual void GetClientRect(varnek::Rect& out);
    virtual void GetClientOrigin(varnek::Point& out);
    virtual void SetActive(Component* c);
    virtual Component* GetActive();

    /// Heard notifications of other nodes: not handled at node level.
    bool OnEvent(const GuiNotification* n) override;

    /// The component part of this node, null for the root.
    virtual Component* AsComponent() { return nullptr; }

    /// Topmost visible child hit by p (p in this node's client coordinates).
    Component* ChildAt(varnek::Point p, bool deep, bool skipTransparent);

    /// Destroys the children queued by DeleteChild.
    void FlushDeleted();

    GuiNode* GetParent() const { return m_parent; }
    const std::list<GuiNode*>& GetChildren() const { return m_children; }
    GuiNode* GetHoveredChild() const { return m_hoveredChild; }
    GuiNode* GetModal() const { return m_modalChild; }
    Component* GetCapture() { return GetRoot()->m_capture; }
    Component* GetDragged() { return GetRoot()->m_dragged; }
    bool IsInputLocked() const { return m_inputLocked; }
    bool HasChild(const GuiNode* child) const;

protected:
    /// Deletes and flushes every child; run by the most derived destructor
    /// while the whole object is still intact.
    void DestroyChildren();
    /// Drops the references the tree keeps to child (focus, hover, modal, capture).
    void ReleaseHolds(GuiNode* child);
    bool RouteRootEvent(const GuiEvent& e, bool& handled);
    bool RouteToChildren(const GuiEvent& e);

    GuiNode* m_hoveredChild = nullptr;
    GuiNode* m_parent = nullptr;
    Component* m_capture = nullptr;
    GuiNode* m_modalChild = nullptr;
    varnek::Rect m_clientRect = {0, 0, 0, 0};
    bool m_inputLocked = false;
    int32_t m_lastButtons = 0;
    Component* m_dragged = nullptr;
    std::list<GuiNode*> m_children;
    std::vector<GuiNode*> m_toDelete;

    friend class Component;
};
