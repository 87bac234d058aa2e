/// @file
/// The sound service of a sound plug-in library. The object's own table comes
/// first (57 slots, slot 0 the destructor); its IService part follows it and
/// is what gets registered as "Sound". The slots are a contract with
/// separately built libraries: every listed operation keeps its slot number,
/// the ReservedN entries hold the places of slots this program never calls.
/// Never insert, remove or reorder a virtual function here.
///
/// Sound handles are the plug-in's own 32-bit values, passed back unchanged;
/// 0 means "no sound" and every call given 0 does nothing. Paths are the
/// program's own ("data\roll.wav"): a relative path is resolved against the
/// program's base directory and backslashes are accepted.
#pragma once

#include <cstdint>

#include "framework/IService.h"
#include "framework/plugins/IPluginObject.h"
#include "platform/SystemTypes.h"

class IEnvironment;

/// The sound service of a sound plug-in: sounds loaded from WAV files and played once or looped, registered as "Sound".
/// The plug-in library owns the object and its sounds, known to the program by 32-bit handles. Fixed slot order: never
/// insert, remove or reorder a virtual function.
class ISound : public IPluginObject, public IService {
public:
    virtual void Reserved1() {} ///< Reserved slot 1: holds the place of an operation no program calls.
    /// 2. Opens the sound device for window. bitsPerSample is a hint (the
    /// program passes 16). False when there is no device; the program goes
    /// on, and every later call must still be safe (doing nothing).
    virtual bool Init(IEnvironment* environment, HWND window, int bitsPerSample) = 0;
    /// 3. Stops all sounds, frees every loaded sound and closes the device.
    /// Called before the library is freed; the object is not deleted.
    virtual bool Shutdown() = 0;
    virtual void Reserved4() {} ///< Reserved slot 4: holds the place of an operation no program calls.
    virtual void Reserved5() {} ///< Reserved slot 5: holds the place of an operation no program calls.
    virtual void Reserved6() {} ///< Reserved slot 6: holds the place of an operation no program calls.
    virtual void Reserved7() {} ///< Reserved slot 7: holds the place of an operation no program calls.
    /// 8. Loads a sound file (WAV PCM). The program passes 0, 1 for flags and
    /// voices. Returns its handle, 0 when it cannot be loaded.
    virtual int32_t LoadSound(const char* path, int flags, int voices) = 0;
    virtual void Reserved9() {} ///< Reserved slot 9: holds the place of an operation no program calls.
    virtual void Reserved10() {} ///< Reserved slot 10: holds the place of an operation no program calls.
    virtual void Reserved11() {} ///< Reserved slot 11: holds the place of an operation no program calls.
    virtual void Reserved12() {} ///< Reserved slot 12: holds the place of an operation no program calls.
    virtual void Reserved13() {} ///< Reserved slot 13: holds the place of an operation no program calls.
    virtual void Reserved14() {} ///< Reserved slot 14: holds the place of an operation no program calls.
    virtual void Reserved15() {} ///< Reserved slot 15: holds the place of an operation no program calls.
    virtual void Reserved16() {} ///< Reserved slot 16: holds the place of an operation no program calls.
    virtual void Reserved17() {} ///< Reserved slot 17: holds the place of an operation no program calls.
    /// 18. Plays the sound once from its start, on top of what is playing.
    /// flags: the program passes 0.
    virtual bool Play(int32_t sound, int flags) = 0;
    virtual void Reserved19() {} ///< Reserved slot 19: holds the place of an operation no program calls.
    /// 20. Plays the sound in a loop until Stop or StopAll; starting an
    /// already looping sound does not start a second loop.
    virtual bool PlayLooped(int32_t sound) = 0;
    virtual void Reserved21() {} ///< Reserved slot 21: holds the place of an operation no program calls.
    virtual void Reserved22() {} ///< Reserved slot 22: holds the place of an operation no program calls.
    /// 23. Stops every playing instance of the sound.
    virtual bool Stop(int32_t sound) = 0;
    virtual void Reserved24() {} ///< Reserved slot 24: holds the place of an operation no program calls.
    /// 25. Stops everything that plays.
    virtual bool StopAll() = 0;
    virtual void Reserved26() {} ///< Reserved slot 26: holds the place of an operation no program calls.
    virtual void Reserved27() {} ///< Reserved slot 27: holds the place of an operation no program calls.
    virtual void Reserved28() {} ///< Reserved slot 28: holds the place of an operation no program calls.
    virtual void Reserved29() {} ///< Reserved slot 29: holds the place of an operation no program calls.
    virtual void Reserved30() {} ///< Reserved slot 30: holds the place of an operation no program calls.
    virtual void Reserved31() {} ///< Reserved slot 31: holds the place of an operation no program calls.
    /// 32. Sets the playback rate of the sound, also while it plays, in
    /// hertz, without clicks. Rates up to 44000 are
    /// in use.
    virtual bool SetFrequency(int32_t sound, int hertz) = 0;
    virtual void Reserved33() {} ///< Reserved slot 33: holds the place of an operation no program calls.
    virtual void Reserved34() {} ///< Reserved slot 34: holds the place of an operation no program calls.
    virtual void Reserved35() {} ///< Reserved slot 35: holds the place of an operation no program calls.
    virtual void Reserved36() {} ///< Reserved slot 36: holds the place of an operation no program calls.
    virtual void Reserved37() {} ///< Reserved slot 37: holds the place of an operation no program calls.
    virtual void Reserved38() {} ///< Reserved slot 38: holds the place of an operation no program calls.
    virtual void Reserved39() {} ///< Reserved slot 39: holds the place of an operation no program calls.
    virtual void Reserved40() {} ///< Reserved slot 40: holds the place of an operation no program calls.
    virtual void Reserved41() {} ///< Reserved slot 41: holds the place of an operation no program calls.
    virtual void Reserved42() {} ///< Reserved slot 42: holds the place of an operation no program calls.
    virtual void Reserved43() {} ///< Reserved slot 43: holds the place of an operation no program calls.
    virtual void Reserved44() {} ///< Reserved slot 44: holds the place of an operation no program calls.
    virtual void Reserved45() {} ///< Reserved slot 45: holds the place of an operation no program calls.
    virtual void Reserved46() {} ///< Reserved slot 46: holds the place of an operation no program calls.
    virtual void Reserved47() {} ///< Reserved slot 47: holds the place of an operation no program calls.
    virtual void Reserved48() {} ///< Reserved slot 48: holds the place of an operation no program calls.
    virtual void Reserved49() {} ///< Reserved slot 49: holds the place of an operation no program calls.
    virtual void Reserved50() {} ///< Reserved slot 50: holds the place of an operation no program calls.
    virtual void Reserved51() {} ///< Reserved slot 51: holds the place of an operation no program calls.
    virtual void Reserved52() {} ///< Reserved slot 52: holds the place of an operation no program calls.
    virtual void Reserved53() {} ///< Reserved slot 53: holds the place of an operation no program calls.
    virtual void Reserved54() {} ///< Reserved slot 54: holds the place of an operation no program calls.
    virtual void Reserved55() {} ///< Reserved slot 55: holds the place of an operation no program calls.
    virtual void Reserved56() {} ///< Reserved slot 56: holds the place of an operation no program calls.

    /// The part registered as "Sound", and back from it to the object.
    IService* ServicePart() { return this; }
    static ISound* FromServicePart(IService* service) { return static_cast<ISound*>(service); }
};

/// The export of a sound library that hands out its object:
/// extern "C" ISound* GetInterface(). The library also says its kind
/// (framework/plugins/PluginKind.h).
typedef ISound* (*GetSoundInterface)();
