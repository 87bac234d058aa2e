// Slot 0 of a plug-in object's table: its destructor. A base of its own so
// that the object's table comes first and the service part it carries sits
// after it (ISound). Plug-in objects are shut down and their library freed;
// the program never deletes them.
#pragma once

class IPluginObject {
public:
    virtual ~IPluginObject() = default;
};
