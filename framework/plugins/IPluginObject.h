/// @file
/// Slot 0 of a plug-in object's table: its destructor. A base of its own so
/// that the object's table comes first and the service part it carries sits
/// after it (ISound). Plug-in objects are shut down and their library freed;
/// the program never deletes them.
#pragma once

/// Slot 0 of a plug-in object's table, its destructor, as a base of its own so that the object's table comes first.
/// Plug-in objects belong to their library: they are shut down and the library freed, never deleted by the program.
class IPluginObject {
public:
    virtual ~IPluginObject() = default;
};
