// The sound service of a sound plug-in library. The object's own table comes
// first (57 slots, slot 0 the destructor); its IService part follows it and
// is what gets registered as "Sound". The slots are a contract with
// separately built libraries: every listed operation keeps its slot number,
// the ReservedN entries hold the places of slots this program never calls.
// Never insert, remove or reorder a virtual function here.
//
// Sound handles are the plug-in's own 32-bit values, passed back unchanged;
// 0 means "no sound" and every call given 0 does nothing. Paths are the
// game's own ("data\roll.wav"): a relative path is resolved against the
// program's base directory and backslashes are accepted.
#pragma once

#include <cstdint>

#include "framework/IService.h"
#include "framework/plugins/IPluginObject.h"
#include "platform/Win32Window.h"

class IEnvironment;

/// The sound service of a sound plug-in: sounds loaded from WAV files and played once or looped, registered as "Sound".
/// The plug-in library owns the object and its sounds, known to the program by 32-bit handles. Fixed slot order: never
/// insert, remove or reorder a virtual function.
class ISound : public IPluginObject, public IService {
public:
    virtual void Reserved1() {}
    // 2. Opens the sound device for window. bitsPerSample is a hint (the
    // program passes 16). False when there is no device; the program goes
    // on, and every later call must still be safe (doing nothing).
    virtual bool Init(IEnvironment* environment, HWND window, int bitsPerSample) = 0;
    // 3. Stops all sounds, frees every loaded sound and closes the device.
    // Called before the library is freed; the object is not deleted.
    virtual bool Shutdown() = 0;
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    // 8. Loads a sound file (WAV PCM). The program passes 0, 1 for flags and
    // voices. Returns its handle, 0 when it cannot be loaded.
    virtual int32_t LoadSound(const char* path, int flags, int voices) = 0;
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    // 18. Plays the sound once from its start, on top of what is playing.
    // flags: the program passes 0.
    virtual bool Play(int32_t sound, int flags) = 0;
    virtual void Reserved19() {}
    // 20. Plays the sound in a loop until Stop or StopAll; starting an
    // already looping sound does not start a second loop.
    virtual bool PlayLooped(int32_t sound) = 0;
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    // 23. Stops every playing instance of the sound.
    virtual bool Stop(int32_t sound) = 0;
    virtual void Reserved24() {}
    // 25. Stops everything that plays.
    virtual bool StopAll() = 0;
    virtual void Reserved26() {}
    virtual void Reserved27() {}
    virtual void Reserved28() {}
    virtual void Reserved29() {}
    virtual void Reserved30() {}
    virtual void Reserved31() {}
    // 32. Sets the playback rate of the sound, also while it plays, in
    // hertz, without clicks. The game passes up to 44000.
    virtual bool SetFrequency(int32_t sound, int hertz) = 0;
    virtual void Reserved33() {}
    virtual void Reserved34() {}
    virtual void Reserved35() {}
    virtual void Reserved36() {}
    virtual void Reserved37() {}
    virtual void Reserved38() {}
    virtual void Reserved39() {}
    virtual void Reserved40() {}
    virtual void Reserved41() {}
    virtual void Reserved42() {}
    virtual void Reserved43() {}
    virtual void Reserved44() {}
    virtual void Reserved45() {}
    virtual void Reserved46() {}
    virtual void Reserved47() {}
    virtual void Reserved48() {}
    virtual void Reserved49() {}
    virtual void Reserved50() {}
    virtual void Reserved51() {}
    virtual void Reserved52() {}
    virtual void Reserved53() {}
    virtual void Reserved54() {}
    virtual void Reserved55() {}
    virtual void Reserved56() {}

    // The part registered as "Sound", and back from it to the object.
    IService* ServicePart() { return this; }
    static ISound* FromServicePart(IService* service) { return static_cast<ISound*>(service); }
};

// The export of a sound library that hands out its object:
// extern "C" ISound* GetInterface(). The library also says its kind
// (framework/plugins/PluginKind.h).
typedef ISound* (*GetSoundInterface)();
