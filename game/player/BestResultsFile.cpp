/*
 * Changes the road tables on disk so that instances running side by side keep each other's
 * results. Enter and Rename each hand Change two callbacks: the first edits the freshly read table
 * and says whether it must be written, the second fills in the outcome once the table is settled.
 * Both callbacks share the local place, which the first sets and the second reports.
 * RemoveLeftovers takes the same lock before it deletes anything.
 */
#include "game/player/BestResultsFile.h"

#include "game/player/UserFile.h"
#include "platform/FileLock.h"
#include "platform/UserFolders.h"

#include <filesystem>
#include <functional>
#include <system_error>

namespace {

std::string DataFolder()
{
    return UserFolderPath(UserFolder::Data, "quorrel");
}

// A change of the road's table under the lock: read it as it is on disk,
// change it (false: nothing to write), write it.
BestResultsFile::Outcome Change(int road, const std::function<bool(BestResults&)>& change,
                                const std::function<void(const BestResults&, BestResultsFile::Outcome&)>& after)
{
    BestResultsFile::Outcome outcome;
    const std::string folder = DataFolder();
    if (folder.empty()) {
        outcome.why = "there is no data folder (HOME is not set)";
        return outcome;
    }
    if (!MakeUserFolder(folder)) {
        outcome.why = "the folder " + folder + " cannot be made";
        return outcome;
    }
    // The lock object lives until Change returns, so the read, the write and the after callback,
    // with its replay write, all run under it.
    FileLock lock;
    if (!lock.Lock(BestResultsFile::LockPath())) {
        outcome.why = "the best results cannot be locked: " + lock.Error();
        return outcome;
    }
    const std::string path = BestResults::UserPath(road);
    std::vector<uint8_t> bytes;
    // A file that exists but cannot be read ends the change here, since LoadFile would turn it
    // into an empty table and might set it aside. A missing file goes on and starts an empty
    // table.
    if (ReadUserFile(path, 0, bytes) == UserFileRead::Failed) {
        outcome.why = path + " cannot be read";
        return outcome;
    }
    // A damaged table is set aside (and a new one started) or, when it
    // cannot be, kept and never written over.
    BestResults table;
    table.LoadFile(path, true);
    if (!change(table)) {
        // Nothing to write still counts as kept: a result without coins gets -1 from Insert and
        // ends here with no table written.
        outcome.kept = true;
        after(table, outcome);
        return outcome;
    }
    if (!table.SaveTo(path)) {
        const std::string why = WhyFolderRefusesWrite(folder, table.Serialize().size());
        outcome.why = why.empty() ? "the table " + path + " cannot be written" : why;
        return outcome;
    }
    outcome.kept = true;
    after(table, outcome);
    return outcome;
}

// All four fields must match, as entries carry no id; of two identical entries Rename takes the
// first.
bool SameEntry(const BestResult& a, const BestResult& b)
{
    return a.name == b.name && a.coins == b.coins && a.milliseconds == b.milliseconds && a.date == b.date;
}

} // namespace

std::string BestResultsFile::LockPath()
{
    const std::string folder = DataFolder();
    return folder.empty() ? folder : folder + "/score.lock";
}

std::string BestResultsFile::BestReplayPath(int road)
{
    const std::string folder = DataFolder();
    return folder.empty() ? folder : folder + "/best_" + std::to_string(road) + ".qrp";
}

BestResultsFile::Outcome BestResultsFile::Enter(int road, const BestResult& result, const std::vector<uint8_t>& replay)
{
    int place = -1;
    return Change(
        road,
        [&](BestResults& table) {
            place = table.Insert(result);
            return place >= 0;
        },
        [&](const BestResults&, Outcome& outcome) {
            outcome.place = place;
            // Only a result at place 0 replaces the best replay. The table is already saved by
            // now, so a failed replay write sets replayWhy and leaves kept true.
            if (place != 0 || replay.empty())
                return;
            const std::string path = BestReplayPath(road);
            if (!WriteFileReplacing(path, replay.data(), replay.size())) {
                const std::string why = WhyFolderRefusesWrite(DataFolder(), replay.size());
                outcome.replayWhy = why.empty() ? "the replay " + path + " cannot be written" : why;
            }
        });
}

BestResultsFile::Outcome BestResultsFile::Rename(int road, const BestResult& entered, const std::string& name)
{
    int place = -1;
    return Change(
        road,
        [&](BestResults& table) {
            for (size_t i = 0; i < table.Entries().size() && place < 0; ++i)
                if (SameEntry(table.Entries()[i], entered))
                    place = static_cast<int>(i);
            // An entry no longer in the table leaves place at -1, so Change writes nothing.
            return place >= 0 && table.Rename(place, name);
        },
        [&](const BestResults&, Outcome& outcome) { outcome.place = place; });
}

int BestResultsFile::RemoveLeftovers()
{
    const std::string folder = DataFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return 0;
    // Every write of a table or a best replay holds the lock: none is under
    // way while this one is held.
    FileLock lock;
    if (!lock.Lock(LockPath()))
        return 0;
    int removed = 0;
    std::filesystem::directory_iterator it(folder, error);
    // An error in opening or advancing the iterator ends the loop, while a file that cannot be
    // removed is merely not counted.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool ours = name.rfind(".score_", 0) == 0 || name.rfind(".best_", 0) == 0;
        std::error_code ignored;
        if (ours && IsReplaceTemporary(name) && it->is_regular_file(ignored) &&
            std::filesystem::remove(it->path(), ignored))
            ++removed;
    }
    return removed;
}
