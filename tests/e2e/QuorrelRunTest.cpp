// The real program, run headless with scripted keys: each run happens in a
// folder of its own holding a copy of the program, its plug-ins and its data,
// so screenshots of parallel runs never meet. Frames are compared with
// reference pictures under tests/data/e2e (exact: the renderer is
// deterministic and the runs are seeded with a fixed clock step; see
// support/ReferenceImage.h for redrawing them).
#include "framework/plugins/KeyCodes.h"
#include "game/player/BestResults.h"
#include "game/formats/ReplayFile.h"
#include "game/formats/ScoreTable.h"
#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "support/FrameTolerance.h"
#include "support/ReferenceImage.h"
#include "support/ScopedVariable.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string BinDir()
{
    const char* dir = std::getenv("VARNEK_BIN_DIR");
    return dir ? dir : "../../bin";
}

class GameRun {
public:
    GameRun()
    {
        char pattern[] = "/tmp/quorrel-run-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        m_dir = made;
        const fs::path bin = BinDir();
        for (const char* file : {"quorrel", "gfxdrv.so", "glgfxdrv.so", "audiodrv.so", "ctrldrv.so"})
            fs::copy_file(bin / file, m_dir / file);
        // The library under each of its names (libvarnek.so.0 is the one the
        // program asks for).
        for (const fs::directory_entry& entry : fs::directory_iterator(bin))
            if (entry.path().filename().string().starts_with("libvarnek.so"))
                fs::copy(entry.path(), m_dir / entry.path().filename(), fs::copy_options::copy_symlinks);
        fs::copy(bin / "data", m_dir / "data", fs::copy_options::recursive);
    }
    ~GameRun()
    {
        std::error_code ignored;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ignored);
    }

    // Runs quorrel with a fixed clock step and seed; returns its exit code.
    int Run(int frames, const std::string& input, const std::vector<std::string>& extra = {})
    {
        return Wait(Start(frames, input, extra));
    }

    // Starts the run Run makes and returns at once with its process id (-1
    // when it could not start).
    pid_t Start(int frames, const std::string& input, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {(m_dir / "quorrel").string(), "--frames", std::to_string(frames)};
        if (!m_realClock)
            args.insert(args.end(), {"--fixed-delta", "0.05"});
        args.insert(args.end(), {"--seed", "1", "--input", input});
        args.insert(args.end(), extra.begin(), extra.end());
        const std::string errors = ErrorsPath();
        const std::string suppressions = (m_dir / "leaks.supp").string();
        {
            std::ofstream file(suppressions);
            file << "leak:libdbus-1.so\n";
            for (const std::string& leak : m_leaks)
                file << "leak:" << leak << "\n";
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = fork();
        if (child == 0) {
            setenv("SDL_VIDEODRIVER", m_display.empty() ? "dummy" : "x11", 1);
            if (!m_display.empty())
                setenv("DISPLAY", m_display.c_str(), 1);
            // Under the leak checker: the session bus library SDL starts
            // (for its X11 video, and headless too once a run under an X
            // display has left a session bus to find) keeps a buffer to the
            // end, which is not ours.
            // A leak allowed by where it comes from needs its whole stack.
            setenv("LSAN_OPTIONS",
                   ("suppressions=" + suppressions + (m_leaks.empty() ? "" : ":fast_unwind_on_malloc=0")).c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The OpenGL renderer reports its drawing size and, at every
            // shut-down, its GL objects.
            setenv("VARNEK_GL_REPORT", "1", 1);
            // No diagnostic viewer of another run is found from here.
            setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
            // Nor a session bus: SDL would otherwise start one for the X
            // display (forking the run) or find the one a windowed run left.
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_dir / "no-bus").string()).c_str(), 1);
            // Best results and settings stay in the run's folder.
            setenv("HOME", m_dir.c_str(), 1);
            setenv("XDG_DATA_HOME", (m_dir / "home-data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (m_dir / "home-config").c_str(), 1);
            // The name a best result is offered under.
            setenv("USER", "tester", 1);
            for (const auto& [name, value] : m_environment)
                setenv(name.c_str(), value.c_str(), 1);
            // A run that hangs is ended instead of holding the test up.
            alarm(m_timeLimit);
            int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errorFile >= 0)
                dup2(errorFile, STDERR_FILENO);
            int outputFile = open(OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (outputFile >= 0)
                dup2(outputFile, STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    // The exit code of a run Start started.
    static int Wait(pid_t child)
    {
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Runs on this X display (":N") instead of the dummy video driver.
    void UseDisplay(const std::string& display) { m_display = display; }
    // Runs on the system's clock, as a player's game does, instead of the
    // fixed step.
    void UseRealClock() { m_realClock = true; }
    // Under the leak checker: leaks whose stack passes through `where` (a
    // library or function) are not the program's.
    void AllowLeaksFrom(const std::string& where) { m_leaks.push_back(where); }
    // An environment variable of the runs from now on.
    void SetEnvironment(const std::string& name, const std::string& value) { m_environment.emplace_back(name, value); }
    // Seconds after which a run is ended as hung (a long run under the
    // sanitizers takes several times its plain time).
    void SetTimeLimit(unsigned seconds) { m_timeLimit = seconds; }
    bool HasShot(int number) const { return fs::exists(ShotPath(number)); }
    // Screenshots take the next free number: clear them before a later run.
    void RemoveShots() const
    {
        for (int number = 1; HasShot(number); ++number)
            fs::remove(ShotPath(number));
    }
    // The user's folders of the run: best results and settings.
    fs::path UserData() const { return m_dir / "home-data" / "quorrel"; }
    fs::path UserConfig() const { return m_dir / "home-config" / "quorrel"; }
    std::string ReadText(const fs::path& path) const
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const fs::path& Dir() const { return m_dir; }
    void RemoveFile(const std::string& name) const { fs::remove(m_dir / name); }
    // What the last run wrote on standard error.
    std::string Errors() const
    {
        std::ifstream in(ErrorsPath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What the last run wrote on standard output.
    std::string Output() const { return ReadAll(OutputPath()); }
    // The bytes of a file in the run's folder; empty when it is missing.
    std::string ReadAll(const fs::path& path) const
    {
        std::ifstream in(m_dir / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteAll(const fs::path& path, const std::string& bytes) const
    {
        std::ofstream out(m_dir / path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Shot(int number) const { return ReadAll(ShotPath(number)); }

    // The pixels of screenshot number as A8R8G8B8 rows; empty when it is
    // missing or unreadable.
    std::vector<uint32_t> ShotPixels(int number) const
    {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        std::unique_ptr<CImageData> shot(tga ? tga->Load(ShotPath(number).c_str()) : nullptr);
        if (!shot || !shot->ConvertSelfTo(A8R8G8B8))
            return {};
        std::vector<uint32_t> pixels(static_cast<size_t>(shot->GetWidth()) * shot->GetHeight());
        for (int y = 0; y < shot->GetHeight(); ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * shot->GetWidth()], shot->GetRow(y),
                        static_cast<size_t>(shot->GetWidth()) * 4);
        return pixels;
    }

    // Cuts the data file name after its first size bytes.
    void CutData(const std::string& name, uintmax_t size) const { fs::resize_file(m_dir / "data" / name, size); }

    // Compares screenshot number with the reference tests/data/e2e/NAME.tga.
    ::testing::AssertionResult ShotMatches(int number, const std::string& reference) const
    {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        if (tga == nullptr)
            return ::testing::AssertionFailure() << "no TGA handler";
        std::unique_ptr<CImageData> shot(tga->Load(ShotPath(number).c_str()));
        if (!shot || !shot->ConvertSelfTo(A8R8G8B8))
            return ::testing::AssertionFailure() << "no screenshot " << number;
        std::vector<uint32_t> pixels(static_cast<size_t>(shot->GetWidth()) * shot->GetHeight());
        for (int y = 0; y < shot->GetHeight(); ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * shot->GetWidth()], shot->GetRow(y),
                        static_cast<size_t>(shot->GetWidth()) * 4);
        return MatchesReference(pixels.data(), shot->GetWidth(), shot->GetHeight(), "e2e/" + reference);
    }

private:
    std::string ErrorsPath() const { return (m_dir / "stderr.txt").string(); }
    std::string OutputPath() const { return (m_dir / "stdout.txt").string(); }
    std::string ShotPath(int number) const { return (m_dir / ("shot" + std::to_string(number) + ".tga")).string(); }

    fs::path m_dir;
    std::vector<std::pair<std::string, std::string>> m_environment;
    std::vector<std::string> m_leaks;
    std::string m_display;
    unsigned m_timeLimit = 120;
    bool m_realClock = false;
};

} // namespace

// The menu after its title has settled.
TEST(QuorrelRun, MenuFrame)
{
    GameRun run;
    run.RemoveShots();
    ASSERT_EQ(run.Run(50, "45:tap:F3"), 0);
    EXPECT_TRUE(run.ShotMatches(1, "menu"));
}

// P plays road 1; after GET READY, a short turn right sends the egg into a
// tree; Space skips the failure and the same road starts again.
TEST(QuorrelRun, PlayBreakTheEggAndRetry)
{
    GameRun run;
    ASSERT_EQ(run.Run(275, "45:tap:P;55:tap:F3;60:tap:Space;63:down:Right;65:up:Right;150:tap:F3;"
                           "250:tap:F3;255:tap:Space;270:tap:F3"),
              0);
    EXPECT_TRUE(run.ShotMatches(1, "get_ready"));
    EXPECT_TRUE(run.ShotMatches(2, "play"));
    EXPECT_TRUE(run.ShotMatches(3, "broke_the_egg"));
    EXPECT_TRUE(run.ShotMatches(4, "retry_road_1"));
}

// Steering left and holding it runs the egg off the road.
TEST(QuorrelRun, LeaveTheRoad)
{
    GameRun run;
    ASSERT_EQ(run.Run(160, "45:tap:P;50:tap:Space;55:down:Left;150:tap:F3"), 0);
    EXPECT_TRUE(run.ShotMatches(1, "left_the_road"));
}

// N opens the chooser with the preset "1" selected: Delete removes it, 12 and
// Enter start road 12.
TEST(QuorrelRun, ChooseRoadTwelve)
{
    GameRun run;
    ASSERT_EQ(run.Run(80, "45:tap:N;50:tap:Delete;52:text:1;53:text:2;56:tap:F3;60:tap:Return;75:tap:F3"), 0);
    EXPECT_TRUE(run.ShotMatches(1, "chooser"));
    EXPECT_TRUE(run.ShotMatches(2, "road_12"));
}

// Escape leaves the game for good at the next fixed step: the shot asked
// for later is never taken, and the program ends with exit code 0.
TEST(QuorrelRun, EscapeQuits)
{
    GameRun run;
    ASSERT_EQ(run.Run(400, "45:tap:P;50:tap:F3;60:tap:Escape;80:tap:F3"), 0);
    EXPECT_TRUE(run.HasShot(1));
    EXPECT_FALSE(run.HasShot(2));
}

// At sixty passes a second a fixed step runs in about one pass of three.
// Escape tapped in any pass still ends the program at the next step, from
// GET READY as from the road chooser: the shot asked for later never comes.
TEST(QuorrelRun, EscapeQuitsWhicheverPassItFalls)
{
    for (const char* state : {"P", "N"}) {
        for (int pass = 50; pass < 53; ++pass) {
            GameRun run;
            const std::string script =
                std::string("45:tap:") + state + ";" + std::to_string(pass) + ":tap:Escape;70:tap:F3";
            ASSERT_EQ(run.Run(80, script, {"--fixed-delta", "0.0166667"}), 0);
            EXPECT_FALSE(run.HasShot(1)) << state << ", Escape in pass " << pass;
        }
    }
}

TEST(QuorrelRun, BadOptionsAndHelp)
{
    GameRun run;
    EXPECT_EQ(run.Run(10, "x"), 2);
    EXPECT_EQ(run.Run(10, "1:tap:Escpe"), 2); // an unknown key name
    EXPECT_EQ(run.Run(10, "1:tap:P", {"--help"}), 0);
}

// Switching the renderer from the console while a state draws the game's
// meshes, textures and fonts: the game loads them again from the new
// renderer, so the next frames look exactly like those of a run in which the
// console was opened and closed at the same passes without a switch. A
// switch to a library that is not there, or that is no renderer, leaves no
// renderer until a later switch brings the pictures back. The chooser's
// field keeps its font.
TEST(QuorrelRun, RendererSwitchKeepsThePictures)
{
    struct Case {
        const char* name;
        std::string switched;
        std::string plain;
    };
    const std::string play = "45:tap:P;50:tap:Space;";
    const Case cases[] = {
        {"play", play + "60:tap:F11;62:text:SwitchRenderer gfxdrv.dll;64:tap:Return;66:tap:F11;90:tap:F3",
         play + "60:tap:F11;66:tap:F11;90:tap:F3"},
        {"missing, then working",
         play + "60:tap:F11;62:text:SwitchRenderer nosuch.dll;64:tap:Return;68:text:SwitchRenderer "
                "gfxdrv.dll;70:tap:Return;72:tap:F11;90:tap:F3",
         play + "60:tap:F11;72:tap:F11;90:tap:F3"},
        {"sound library refused as renderer",
         play + "60:tap:F11;62:text:SwitchRenderer audiodrv.dll;64:tap:Return;68:text:SwitchRenderer "
                "gfxdrv.dll;70:tap:Return;72:tap:F11;90:tap:F3",
         play + "60:tap:F11;72:tap:F11;90:tap:F3"},
        {"chooser",
         "45:tap:N;48:text:7;50:tap:F11;52:text:SwitchRenderer gfxdrv.dll;54:tap:Return;56:tap:F11;"
         "60:tap:F3",
         "45:tap:N;48:text:7;50:tap:F11;56:tap:F11;60:tap:F3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun switched;
        GameRun plain;
        ASSERT_EQ(switched.Run(95, c.switched), 0);
        ASSERT_EQ(plain.Run(95, c.plain), 0);
        const std::vector<uint32_t> after = switched.ShotPixels(1);
        const std::vector<uint32_t> expected = plain.ShotPixels(1);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after == expected);
    }
}

// A library named by a path, wherever the game takes a renderer's name (the
// settings file, the command line, the console), is never loaded: the test
// library's constructor would leave its mark. Named by its bare file name
// it is looked for beside the program, and loads there; a bare name of a
// real renderer still switches to it.
TEST(QuorrelRun, RendererNamedByPathIsNeverLoaded)
{
    GameRun run;
    const fs::path mark = run.Dir() / "mark";
    ScopedVariable markVariable("VARNEK_PLUGIN_MARK", mark.c_str());
    fs::create_directory(run.Dir() / "elsewhere");
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "marker.so", run.Dir() / "elsewhere/marker.so");
    const std::string absolute = (run.Dir() / "elsewhere/marker.so").string();
    const std::string relative = fs::relative(absolute, fs::current_path()).string();
    ASSERT_NE(relative.find(".."), std::string::npos) << relative;

    for (const std::string& path : {absolute, relative}) {
        SCOPED_TRACE(path);
        fs::create_directories(run.UserConfig());
        std::ofstream(run.UserConfig() / "settings") << "renderer=" << path << "\n";
        ASSERT_EQ(run.Run(10, "1:tap:F3"), 0);
        EXPECT_FALSE(fs::exists(mark));
        EXPECT_TRUE(run.HasShot(1)); // drawn by the software renderer instead
        EXPECT_NE(run.Errors().find("refused the renderer plug-in " + path), std::string::npos) << run.Errors();
        run.RemoveShots();
        fs::remove(run.UserConfig() / "settings");

        EXPECT_EQ(run.Run(10, "1:tap:F3", {"--renderer", path}), 2);
        EXPECT_FALSE(fs::exists(mark));
        EXPECT_NE(run.Errors().find("--renderer refuses " + path), std::string::npos) << run.Errors();
    }

    // The console: the renderer in place stays and draws on; then the bare
    // name of the real renderer switches to it.
    const std::string console = "45:tap:P;50:tap:Space;60:tap:F11;62:text:SwitchRenderer " + absolute +
                                ";64:tap:Return;66:text:SwitchRenderer " + relative +
                                ";68:tap:Return;70:tap:F11;75:tap:F3;80:tap:F11;82:text:SwitchRenderer "
                                "gfxdrv.dll;84:tap:Return;86:tap:F11;90:tap:F3";
    ASSERT_EQ(run.Run(95, console), 0);
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_TRUE(run.HasShot(1));
    EXPECT_TRUE(run.HasShot(2));
    EXPECT_NE(run.Errors().find("SwitchRenderer refused " + absolute), std::string::npos) << run.Errors();
    run.RemoveShots();

    // The same library by its bare name, beside the program: found and
    // loaded (it is no renderer, so the game draws with its own after it).
    fs::copy_file(absolute, run.Dir() / "marker.so");
    std::ofstream(run.UserConfig() / "settings") << "renderer=marker.so\n";
    ASSERT_EQ(run.Run(10, "1:tap:F3"), 0);
    EXPECT_TRUE(fs::exists(mark));
    EXPECT_TRUE(run.HasShot(1));
}

// Start-up messages show data paths with one separator, as the files are
// called, and name the plug-in libraries by both spellings.
TEST(QuorrelRun, StartupMessagesShowPathsAsTheFilesAre)
{
    GameRun run;
    run.RemoveFile("data/egg.t3d");
    run.RemoveFile("ctrldrv.so");
    ASSERT_EQ(run.Run(3, "1:tap:P"), 0);
    std::string errors = run.Errors();
    EXPECT_NE(errors.find("cannot read the mesh " + (run.Dir() / "data/egg.t3d").string() + "\n"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("cannot load the input plug-in ctrldrv.dll (ctrldrv.so)"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\\'), std::string::npos) << errors;

    run.RemoveFile("gfxdrv.so");
    EXPECT_EQ(run.Run(3, "1:tap:P"), 1);
    errors = run.Errors();
    EXPECT_NE(errors.find("cannot load the renderer plug-in gfxdrv.dll (gfxdrv.so)"), std::string::npos) << errors;
}

// Data files cut short are named on standard error at start-up, and the game
// plays on with what they hold.
TEST(QuorrelRun, CutDataFilesAreNamedOnStandardError)
{
    GameRun run;
    const std::pair<const char*, uintmax_t> cuts[] = {
        {"egg.t3d", 1000}, {"xmas.t3d", 0}, {"font.tga", 18}, {"baveuse 3d40c.igf", 16}, {"title.tga", 30000}};
    for (const auto& [name, size] : cuts)
        run.CutData(name, size);
    ASSERT_EQ(run.Run(60, "45:tap:P;50:tap:F3"), 0);
    EXPECT_TRUE(run.HasShot(1));
    const std::string errors = run.Errors();
    for (const auto& cut : cuts)
        EXPECT_NE(errors.find(std::string(cut.first) + " ended early"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("fence.t3d"), std::string::npos) << errors;
}

// On the settings screen (O) Down Down reaches the Left key's button; Enter
// and then A binds A to Left, which the screen shows, and the settings file
// keeps. Back in the menu, holding A steers the egg off the road exactly as
// holding Left does in the same run without the new binding.
TEST(QuorrelRun, KeyReboundOnTheSettingsScreenSteersTheEgg)
{
    const std::string walk = "45:tap:O;50:tap:Down;52:tap:Down;57:tap:F3;60:tap:A;63:tap:F3;65:tap:Up;67:tap:Up;"
                             "69:tap:Up;71:tap:Return;75:tap:P;80:tap:Space;180:tap:F3;";
    GameRun rebound;
    ASSERT_EQ(rebound.Run(185, walk + "54:tap:Return;85:down:A"), 0);
    EXPECT_TRUE(rebound.ShotMatches(1, "settings_press_key"));
    EXPECT_TRUE(rebound.ShotMatches(2, "settings_rebound"));
    EXPECT_NE(rebound.ReadText(rebound.UserConfig() / "settings").find("\nkey_left=30\n"), std::string::npos);

    GameRun plain;
    ASSERT_EQ(plain.Run(185, walk + "85:down:Left"), 0);
    const std::vector<uint32_t> steered = rebound.ShotPixels(3);
    ASSERT_FALSE(steered.empty());
    EXPECT_TRUE(steered == plain.ShotPixels(3));

    // The next start reads the binding back from the settings file.
    rebound.RemoveShots();
    ASSERT_EQ(rebound.Run(160, "45:tap:P;50:tap:Space;55:down:A;150:tap:F3"), 0);
    EXPECT_TRUE(rebound.ShotMatches(1, "left_the_road"));
}

// Road 1 played straight collects three coins; then the egg leaves the road.
// The result is a new best: the name field offers a name, the typed one
// replaces it, and the table lands in the user's data folder (never beside
// the program). The next start's menu shows the best of that road.
TEST(QuorrelRun, BestResultIsAskedForKeptAndShown)
{
    GameRun run;
    // Left and Right in the name move the caret and type nothing.
    ASSERT_EQ(run.Run(725, "45:tap:P;50:tap:Space;600:down:Left;700:tap:F3;705:up:Left;710:text:Eggbert;"
                           "711:tap:Left;712:tap:Right;715:tap:Return;720:tap:F3"),
              0);
    EXPECT_TRUE(run.ShotMatches(1, "name_entry"));
    EXPECT_TRUE(run.ShotMatches(2, "new_best"));
    ScoreTable table;
    table.Create(0, BestResults::kBlobSize, 0);
    ASSERT_TRUE(table.Load((run.UserData() / "score_1.dat").c_str()));
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].name, "Eggbert");
    EXPECT_EQ(table.Entries()[0].score, 3u);
    EXPECT_FALSE(fs::exists(run.Dir() / "score_1.dat"));
    EXPECT_FALSE(fs::exists(run.Dir() / "data" / "score_1.dat"));

    run.RemoveShots();
    ASSERT_EQ(run.Run(50, "45:tap:F3"), 0);
    EXPECT_TRUE(run.ShotMatches(1, "menu_best"));
}

// Left twice on the volume slider keeps volume 90. The renderer button asks
// for the second renderer; where its library cannot be had the game says so,
// goes back to the software renderer and keeps drawing.
TEST(QuorrelRun, SettingsScreenVolumeAndRenderer)
{
    GameRun run;
    run.RemoveFile("glgfxdrv.so");
    ASSERT_EQ(run.Run(80, "45:tap:O;50:tap:Left;52:tap:Left;55:tap:Up;57:tap:Up;59:tap:Return;70:tap:F3"), 0);
    const std::string settings = run.ReadText(run.UserConfig() / "settings");
    EXPECT_NE(settings.find("\nvolume=90\n"), std::string::npos) << settings;
    // The player's choice is kept; the software renderer stands in for it in
    // this run only.
    EXPECT_NE(settings.find("\nrenderer=glgfxdrv.dll\n"), std::string::npos) << settings;
    EXPECT_NE(run.Errors().find("glgfxdrv.dll cannot be used; back to gfxdrv.dll"), std::string::npos) << run.Errors();
    EXPECT_TRUE(run.HasShot(1));
}

// A renderer given on the command line is for this run only: a setting the
// player changes meanwhile is saved, the renderer chosen before stays.
TEST(QuorrelRun, RendererFromTheCommandLineIsNotSaved)
{
    GameRun run;
    fs::create_directories(run.UserConfig());
    run.WriteAll("home-config/quorrel/settings", "renderer=glgfxdrv.dll\n");
    ASSERT_EQ(run.Run(60, "45:tap:O;50:tap:Left;52:tap:Left", {"--renderer", "gfxdrv.dll"}), 0);
    const std::string settings = run.ReadText(run.UserConfig() / "settings");
    EXPECT_NE(settings.find("\nvolume=90\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\nrenderer=glgfxdrv.dll\n"), std::string::npos) << settings;
}

// The settings file is read at start: a bad line is named with its number,
// and the window takes the remembered size, so the size kept stays 800 x 600
// rather than being replaced by the window's default one. A renderer that
// cannot be had is named and the software one takes its place for this run;
// the settings keep the player's choice.
TEST(QuorrelRun, SettingsFileIsReadAtStart)
{
    GameRun run;
    fs::create_directories(run.UserConfig());
    {
        std::ofstream out(run.UserConfig() / "settings");
        out << "window_width=800\nwindow_height=600\nbogus line\nrenderer=glgfxdrv.dll\n";
    }
    run.RemoveFile("glgfxdrv.so");
    ASSERT_EQ(run.Run(10, "1:tap:F3"), 0);
    EXPECT_TRUE(run.HasShot(1));
    EXPECT_NE(run.Errors().find("cannot load the renderer plug-in glgfxdrv.dll (glgfxdrv.so)\nquorrel: the renderer "
                                "plug-in glgfxdrv.dll (glgfxdrv.so) could not start; drawing with gfxdrv.dll"),
              std::string::npos)
        << run.Errors();
    EXPECT_NE(run.Errors().find("settings line 3: not a name=value line; skipped"), std::string::npos) << run.Errors();
    const std::string settings = run.ReadText(run.UserConfig() / "settings");
    EXPECT_NE(settings.find("window_width=800\nwindow_height=600\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("renderer=glgfxdrv.dll\n"), std::string::npos) << settings;
}

// Without OpenGL (the dummy video driver) the OpenGL renderer asked for on
// the command line gives way to the software renderer, saying so, and the
// menu looks as it always does.
TEST(QuorrelRun, OpenGlRendererFallsBackToSoftware)
{
    GameRun run;
    ASSERT_EQ(run.Run(50, "45:tap:F3", {"--renderer", "glgfxdrv.dll"}), 0);
    EXPECT_NE(run.Errors().find("glgfxdrv.dll (glgfxdrv.so) could not start; drawing with gfxdrv.dll"),
              std::string::npos)
        << run.Errors();
    EXPECT_TRUE(run.ShotMatches(1, "menu"));
}

// Where the system's OpenGL cannot serve the X display (no driver to load,
// so the server refuses the context with an X error), neither the window nor
// the OpenGL renderer ends the program: asked for on the command line or
// switched to in play, the OpenGL renderer gives way to the software one.
TEST(QuorrelRun, BrokenOpenGlFallsBackToSoftware)
{
    XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.Started()) << display.Error();
    GameRun run;
    run.UseDisplay(display.Name());
    run.SetEnvironment("LIBGL_DRIVERS_PATH", "/nonexistent");
    // The system's OpenGL libraries, loaded by SDL and unloaded again when
    // their driver cannot load, keep what they allocated; by the leak report
    // their frames are gone, SDL's are the nearest that still have a name.
    run.AllowLeaksFrom("libSDL2-2.0.so");
    ASSERT_EQ(run.Run(50, "45:tap:F3", {"--renderer", "glgfxdrv.dll"}), 0) << run.Errors();
    EXPECT_NE(run.Errors().find("glgfxdrv.dll (glgfxdrv.so) could not start; drawing with gfxdrv.dll"),
              std::string::npos)
        << run.Errors();
    EXPECT_TRUE(run.ShotMatches(1, "menu"));

    ASSERT_EQ(run.Run(30, "5:tap:P;10:tap:F11;11:text:SwitchRenderer glgfxdrv.dll;12:tap:Return;13:tap:F11;"
                          "20:tap:F3"),
              0)
        << run.Errors();
    EXPECT_EQ(run.Errors().find("X Error"), std::string::npos) << run.Errors();
    EXPECT_EQ(run.ShotPixels(1).size(), 640u * 480u) << "the run goes on drawing after the switch";
}

// Ten live switches between the software and the OpenGL renderer, five in
// the menu and five on the road, under an Xvfb of the test's own: the
// screenshot after each switch to OpenGL agrees, within the renderers'
// tolerance, with the one a software-only run takes at the same pass (after
// each switch back it is the same), and every OpenGL session deletes every
// GL object it made.
TEST(QuorrelRun, RendererSwitchesLiveBetweenSoftwareAndOpenGl)
{
    XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.Started()) << display.Error();
    std::string switched, plain;
    int pass = 5;
    auto at = [&pass](int later) { return std::to_string(pass + later); };
    for (int i = 0; i < 10; ++i) {
        if (i == 5) {
            switched += at(0) + ":tap:P;" + at(3) + ":tap:Space;";
            plain += at(0) + ":tap:P;" + at(3) + ":tap:Space;";
            pass += 6;
        }
        const std::string library = i % 2 == 0 ? "glgfxdrv.dll" : "gfxdrv.dll";
        switched += at(0) + ":tap:F11;" + at(1) + ":text:SwitchRenderer " + library + ";" + at(2) + ":tap:Return;" +
                    at(3) + ":tap:F11;" + at(5) + ":tap:F3;";
        plain += at(0) + ":tap:F11;" + at(3) + ":tap:F11;" + at(5) + ":tap:F3;";
        pass += 6;
    }
    GameRun withSwitches, softwareOnly;
    withSwitches.UseDisplay(display.Name());
    softwareOnly.UseDisplay(display.Name());
    ASSERT_EQ(withSwitches.Run(pass + 2, switched), 0) << withSwitches.Errors();
    ASSERT_EQ(softwareOnly.Run(pass + 2, plain), 0) << softwareOnly.Errors();
    for (int shot = 1; shot <= 10; ++shot) {
        SCOPED_TRACE("screenshot " + std::to_string(shot));
        const std::vector<uint32_t> after = withSwitches.ShotPixels(shot);
        const std::vector<uint32_t> expected = softwareOnly.ShotPixels(shot);
        ASSERT_EQ(expected.size(), 640u * 480u);
        // Back on the software renderer the pictures are the same again.
        if (shot % 2 == 0)
            EXPECT_TRUE(after == expected);
        else
            EXPECT_TRUE(FramesAgree(after, expected, 640, 480));
    }
    // Five OpenGL sessions, each ending with no GL object left.
    const std::string errors = withSwitches.Errors();
    const std::string report = "GL objects live after shut-down: ";
    int sessions = 0;
    for (size_t at = errors.find(report); at != std::string::npos; at = errors.find(report, at + 1)) {
        ++sessions;
        EXPECT_EQ(errors.compare(at + report.size(), 2, "0 "), 0) << errors.substr(at, 80);
    }
    EXPECT_EQ(sessions, 5) << errors;
}

// Full screen on a 1920 x 1080 display (Alt+Enter): the OpenGL renderer
// draws at the 1440 x 1080 letterbox, and F3 still writes the 640 x 480
// picture, which agrees with the software renderer's.
TEST(QuorrelRun, OpenGlFullScreenDrawsAtTheScreensResolution)
{
    XvfbDisplay display(1920, 1080);
    ASSERT_TRUE(display.Started()) << display.Error();
    const std::string script = "2:down:Left Alt;3:tap:Return;4:up:Left Alt;6:tap:P;12:tap:F3";
    GameRun gl, software;
    gl.UseDisplay(display.Name());
    software.UseDisplay(display.Name());
    ASSERT_EQ(gl.Run(14, script, {"--renderer", "glgfxdrv.dll"}), 0) << gl.Errors();
    ASSERT_EQ(software.Run(14, script), 0) << software.Errors();
    EXPECT_NE(gl.Errors().find("drawing 640 x 480 at 1440 x 1080"), std::string::npos) << gl.Errors();
    const std::vector<uint32_t> shot = gl.ShotPixels(1);
    ASSERT_EQ(shot.size(), 640u * 480u);
    EXPECT_TRUE(FramesAgree(shot, software.ShotPixels(1), 640, 480));
}

// A recorded run played back with --verify is identical pass for pass, and
// the screenshots the recording's F3 taps took are taken again at the same
// passes, byte for byte, whatever keys the watching player has bound. A run
// that played a road is also kept as the last replay in the data folder; a
// run that only showed the menu leaves it.
TEST(QuorrelReplay, RecordedRunsVerifyIdentical)
{
    struct Case {
        const char* name;
        int frames;
        const char* script;
        int shots;
        // The recording player's settings file.
        const char* settings = "";
        // The watching player's.
        const char* playbackSettings = "";
    };
    const Case cases[] = {
        {"play, steer into a tree, Space, again (watched with D bound to Right)", 275,
         "45:tap:P;55:tap:F3;60:tap:Space;63:down:Right;65:up:Right;150:tap:F3;250:tap:F3;255:tap:Space;270:tap:F3", 4,
         "", "key_right=32\n"},
        {"chooser with a typed road, steering", 160,
         "45:tap:N;50:tap:Delete;52:text:1;53:text:2;56:tap:F3;60:tap:Return;75:tap:Space;80:down:Left;90:up:Left;"
         "100:down:Right;104:up:Right;120:tap:F3;155:tap:F3",
         3},
        {"steering with A bound to Left", 130, "45:tap:P;50:tap:Space;60:down:A;75:up:A;125:tap:F3", 1,
         "key_left=30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun recording;
        fs::create_directories(recording.UserConfig());
        recording.WriteAll("home-config/quorrel/settings", c.settings);
        const fs::path replay = recording.Dir() / "run.qrp";
        ASSERT_EQ(recording.Run(c.frames, c.script, {"--record", replay.string()}), 0);
        const std::string recorded = recording.ReadAll("run.qrp");
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(recording.ReadAll("home-data/quorrel/last.qrp"), recorded);

        GameRun playback;
        playback.WriteAll("run.qrp", recorded);
        fs::create_directories(playback.UserConfig());
        playback.WriteAll("home-config/quorrel/settings", c.playbackSettings);
        ASSERT_EQ(playback.Run(100000, "", {"--replay", (playback.Dir() / "run.qrp").string(), "--verify"}), 0)
            << playback.Output() << playback.Errors();
        EXPECT_EQ(playback.Output(), "identical: " + std::to_string(c.frames) + " passes\n");
        for (int shot = 1; shot <= c.shots; ++shot) {
            ASSERT_TRUE(recording.HasShot(shot)) << shot;
            EXPECT_TRUE(playback.Shot(shot) == recording.Shot(shot)) << "screenshot " << shot;
        }
        EXPECT_FALSE(playback.HasShot(c.shots + 1));
    }

    GameRun menuOnly;
    fs::create_directories(menuOnly.Dir() / "home-data/quorrel");
    menuOnly.WriteAll("home-data/quorrel/last.qrp", "kept");
    ASSERT_EQ(menuOnly.Run(20, "5:tap:Left"), 0);
    EXPECT_EQ(menuOnly.ReadAll("home-data/quorrel/last.qrp"), "kept");
}

// A replay of a run that set a best result (and the last road played)
// plays back identical and leaves the watching player's best results
// and settings as they were: the run was not theirs.
TEST(QuorrelReplay, PlaybackWritesNoBestResultOrSetting)
{
    GameRun recording;
    const fs::path replay = recording.Dir() / "best.qrp";
    ASSERT_EQ(recording.Run(725,
                            "45:tap:P;50:tap:Space;600:down:Left;705:up:Left;"
                            "710:text:Eggbert;715:tap:Return",
                            {"--record", replay.string()}),
              0);
    ASSERT_TRUE(fs::exists(recording.UserData() / "score_1.dat"));
    ASSERT_TRUE(fs::exists(recording.UserConfig() / "settings"));

    GameRun playback;
    playback.WriteAll("best.qrp", recording.ReadAll("best.qrp"));
    ASSERT_EQ(playback.Run(100000, "", {"--replay", (playback.Dir() / "best.qrp").string(), "--verify"}), 0)
        << playback.Output() << playback.Errors();
    EXPECT_EQ(playback.Output(), "identical: 725 passes\n");
    EXPECT_FALSE(fs::exists(playback.UserData() / "score_1.dat"));
    EXPECT_FALSE(fs::exists(playback.UserConfig() / "settings"));
}

// The run that set road 1's best result is kept as its best replay, which
// verifies identical. The menu then offers it: W ends the run, the program
// starts again playing it back, and once that is over, again for a game.
TEST(QuorrelReplay, BestRunIsKeptAndWatchedFromTheMenu)
{
    GameRun run;
    ASSERT_EQ(run.Run(725, "45:tap:P;50:tap:Space;600:down:Left;705:up:Left;710:text:Eggbert;715:tap:Return"), 0);
    const fs::path best = run.UserData() / "best_1.qrp";
    ASSERT_TRUE(fs::exists(best));
    // Kept when the result was: the run up to the pass before the egg left
    // the road.
    const std::string kept = run.ReadAll("home-data/quorrel/best_1.qrp");
    ReplayData data;
    std::string error;
    ASSERT_TRUE(DecodeReplay(reinterpret_cast<const uint8_t*>(kept.data()), kept.size(), data, error)) << error;
    EXPECT_GT(data.passes.size(), 600u);
    EXPECT_LT(data.passes.size(), 705u);
    ASSERT_EQ(run.Run(100000, "", {"--replay", best.string(), "--verify"}), 0) << run.Output() << run.Errors();
    EXPECT_EQ(run.Output(), "identical: " + std::to_string(data.passes.size()) + " passes\n");

    ASSERT_EQ(run.Run(30, "5:tap:W"), 0) << run.Errors();
    const std::string errors = run.Errors();
    const size_t watching = errors.find("quorrel: watching " + best.string());
    const size_t back = errors.find("quorrel: the replay is over; back to the game");
    ASSERT_NE(watching, std::string::npos) << errors;
    ASSERT_NE(back, std::string::npos) << errors;
    EXPECT_LT(watching, back);
    EXPECT_EQ(run.ReadAll("home-data/quorrel/best_1.qrp"), kept);
}

// One byte of a recorded key changed (P becomes O): the menu no longer
// starts the game, and --verify names the first pass whose state differs,
// the one after the menu's change of state. Truncated, corrupted, foreign
// and newer files are refused with a message and exit code 1.
TEST(QuorrelReplay, ChangedAndBrokenReplays)
{
    GameRun recording;
    const fs::path path = recording.Dir() / "run.qrp";
    ASSERT_EQ(recording.Run(60, "45:tap:P", {"--record", path.string()}), 0);
    const std::string good = recording.ReadAll("run.qrp");
    ReplayData data;
    std::string error;
    ASSERT_TRUE(DecodeReplay(reinterpret_cast<const uint8_t*>(good.data()), good.size(), data, error)) << error;
    ASSERT_EQ(data.passes.size(), 60u);
    ASSERT_FALSE(data.passes[44].late.empty()) << "the tap typed in pass 45";
    ASSERT_EQ(data.passes[44].late[0].a, kKeyP);
    data.passes[44].late[0].a = kKeyO;
    const std::vector<uint8_t> changedBytes = EncodeReplay(data);
    const std::string changed(changedBytes.begin(), changedBytes.end());
    ASSERT_EQ(changed.size(), good.size());
    // One byte, and the whole-file check before the end mark with it.
    size_t differing = 0;
    for (size_t i = 0; i + 8 < good.size(); ++i)
        differing += good[i] != changed[i] ? 1 : 0;
    ASSERT_EQ(differing, 1u);

    GameRun playback;
    const std::string file = (playback.Dir() / "run.qrp").string();
    playback.WriteAll("run.qrp", changed);
    EXPECT_EQ(playback.Run(100000, "", {"--replay", file, "--verify"}), 3);
    EXPECT_EQ(playback.Output(), "differs: the playback departs from the recording at pass 47\n");

    const std::pair<const char*, std::string> broken[] = {
        {"truncated", good.substr(0, good.size() - 7)},
        {"corrupted", good.substr(0, 20) + char(good[20] ^ 1) + good.substr(21)},
        // A pass changed behind the header's back: the whole-file check.
        {"corrupted", good.substr(0, good.size() - 20) + char(good[good.size() - 20] ^ 1) + good.substr(good.size() - 19)},
        {"foreign", "GIF89a" + good.substr(6)},
        {"newer", good.substr(0, 4) + char(7) + good.substr(5)},
    };
    for (const auto& [reason, bytes] : broken) {
        SCOPED_TRACE(reason);
        playback.WriteAll("run.qrp", bytes);
        EXPECT_EQ(playback.Run(100000, "", {"--replay", file, "--verify"}), 1);
        const std::string errors = playback.Errors();
        EXPECT_NE(errors.find("cannot play the replay"), std::string::npos) << errors;
        EXPECT_NE(errors.find(std::string("(") + reason + ")"), std::string::npos) << errors;
    }
}

// A run recorded in a real window (X11 under an Xvfb of the test's own)
// plays back headless (the dummy video driver) identical pass for pass, and
// the F3 screenshots of both are the same bytes.
TEST(QuorrelReplay, WindowedRecordingPlaysBackHeadlessIdentical)
{
    XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Started()) << display.Error();
    GameRun recording;
    recording.UseDisplay(display.Name());
    const fs::path replay = recording.Dir() / "run.qrp";
    ASSERT_EQ(recording.Run(120,
                            "20:tap:F3;45:tap:P;55:tap:F3;60:tap:Space;63:down:Right;65:up:Right;100:tap:F3;"
                            "115:tap:F3",
                            {"--record", replay.string()}),
              0)
        << recording.Errors();

    GameRun playback;
    playback.WriteAll("run.qrp", recording.ReadAll("run.qrp"));
    ASSERT_EQ(playback.Run(100000, "", {"--replay", (playback.Dir() / "run.qrp").string(), "--verify"}), 0)
        << playback.Output() << playback.Errors();
    EXPECT_EQ(playback.Output(), "identical: 120 passes\n");
    for (int shot = 1; shot <= 4; ++shot) {
        ASSERT_TRUE(recording.HasShot(shot)) << shot;
        EXPECT_TRUE(playback.Shot(shot) == recording.Shot(shot)) << "screenshot " << shot;
    }
}

// A replay in the first format (no held values, the byte-wise state digest),
// recorded before the format grew: it still verifies identical, and its
// screenshots are the pictures of the same run played live.
TEST(QuorrelReplay, FirstFormatReplayStillVerifies)
{
    GameRun playback;
    std::ifstream in(TestDataPath("e2e/break_the_egg_v1.qrp"), std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(recorded.size(), 6u);
    ASSERT_EQ(recorded[4], 1) << "format version 1";
    playback.WriteAll("run.qrp", recorded);
    ASSERT_EQ(playback.Run(100000, "", {"--replay", (playback.Dir() / "run.qrp").string(), "--verify"}), 0)
        << playback.Output() << playback.Errors();
    EXPECT_EQ(playback.Output(), "identical: 275 passes\n");
    EXPECT_TRUE(playback.ShotMatches(1, "get_ready"));
    EXPECT_TRUE(playback.ShotMatches(2, "play"));
    EXPECT_TRUE(playback.ShotMatches(3, "broke_the_egg"));
    EXPECT_TRUE(playback.ShotMatches(4, "retry_road_1"));
}

namespace {

// A recorded run of passes passes, as its bytes and decoded.
struct Recorded {
    std::string bytes;
    ReplayData data;
};

Recorded RecordRun(GameRun& run, int passes, const std::string& script)
{
    Recorded recorded;
    const fs::path path = run.Dir() / "recorded.qrp";
    if (run.Run(passes, script, {"--record", path.string()}) != 0)
        return recorded;
    recorded.bytes = run.ReadAll("recorded.qrp");
    std::string error;
    if (!DecodeReplay(reinterpret_cast<const uint8_t*>(recorded.bytes.data()), recorded.bytes.size(), recorded.data,
                      error))
        recorded.data = ReplayData();
    return recorded;
}

std::string Encoded(const ReplayData& data)
{
    const std::vector<uint8_t> bytes = EncodeReplay(data);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Pass times are outside data. A pass changed in a replay of this format
// fails the whole-file check: refused with exit code 1 before anything
// plays. A replay of the older format, which has no such check, whose pass
// says 4,000,000 s (or whose start says -4,000,000 s) plays in the window on
// the system's clock without waiting for it, and says at its end how it
// went, as --verify does; so does a whole one.
TEST(QuorrelReplay, OutlandishPassTimesNeverHoldAWindowedPlayback)
{
    GameRun recording;
    const Recorded recorded = RecordRun(recording, 30, "");
    ASSERT_EQ(recorded.data.passes.size(), 30u);

    GameRun playback;
    playback.UseRealClock();
    // Ended as hung long before 4,000,000 s.
    playback.SetTimeLimit(60);
    const std::string file = (playback.Dir() / "run.qrp").string();

    ReplayData changed = recorded.data;
    changed.passes[5].time = 4000000.0f;
    std::string bytes = Encoded(changed);
    // The check as it was recorded: only the pass differs.
    bytes.replace(bytes.size() - 8, 8, recorded.bytes.substr(recorded.bytes.size() - 8));
    playback.WriteAll("run.qrp", bytes);
    EXPECT_EQ(playback.Run(100000, "", {"--replay", file}), 1);
    EXPECT_NE(playback.Errors().find("fails its check (corrupted)"), std::string::npos) << playback.Errors();
    EXPECT_EQ(playback.Output(), "");

    struct Case {
        const char* name;
        void (*change)(ReplayData&);
        const char* said;
    };
    const Case cases[] = {
        {"pass 6 at 4,000,000 s", [](ReplayData& d) { d.passes[5].time = 4000000.0f; },
         "differs: the playback departs from the recording at pass 6\n"},
        {"start at -4,000,000 s", [](ReplayData& d) { d.startTime = -4000000.0f; },
         "differs: the playback departs from the recording at pass 1\n"},
        {"whole", [](ReplayData&) {}, "identical: 30 passes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayData older = recorded.data;
        older.formatVersion = 2;
        c.change(older);
        playback.WriteAll("run.qrp", Encoded(older));
        EXPECT_EQ(playback.Run(100000, "", {"--replay", file}), 0) << playback.Errors();
        EXPECT_EQ(playback.Output(), c.said);
    }
}

// SIGINT and SIGTERM end a playback in the window at once, even one whose
// passes are recorded ten seconds apart: the signal comes while the
// playback waits for the next pass.
TEST(QuorrelReplay, QuitSignalsEndAWindowedPlaybackAtOnce)
{
    GameRun recording;
    const Recorded recorded = RecordRun(recording, 40, "2:tap:F3");
    ASSERT_EQ(recorded.data.passes.size(), 40u);
    ReplayData slow = recorded.data;
    for (size_t i = 4; i < slow.passes.size(); ++i)
        slow.passes[i].time = slow.passes[3].time + 10.0f * static_cast<float>(i - 3);

    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        GameRun playback;
        playback.UseRealClock();
        playback.WriteAll("run.qrp", Encoded(slow));
        const pid_t child = playback.Start(100000, "", {"--replay", (playback.Dir() / "run.qrp").string()});
        ASSERT_GT(child, 0);
        // The screenshot of pass 2, taken in pass 3, shows the playback
        // under way; the program's next sleep (or poll of its window's
        // socket) is its wait for pass 4.
        auto waiting = [child] {
            std::ifstream in("/proc/" + std::to_string(child) + "/wchan");
            std::string where;
            in >> where;
            return where == "hrtimer_nanosleep" || where.starts_with("poll_schedule_timeout") ||
                   where == "do_select" || where == "do_sys_poll";
        };
        int status = 0;
        bool ended = false;
        for (bool shot = false; !(shot && waiting());) {
            shot = shot || playback.HasShot(1);
            if (waitpid(child, &status, WNOHANG) != 0) {
                ended = true;
                break;
            }
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        ASSERT_FALSE(ended) << playback.Errors();
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(child, signal), 0);
        const int code = GameRun::Wait(child);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_EQ(code, 0) << playback.Errors();
        // Under the sanitizers the program's own shut-down (the leak check
        // among it) takes seconds more; the waits would take ten.
#if defined(__SANITIZE_ADDRESS__)
        const double limit = 5.0;
#else
        const double limit = 1.0;
#endif
        EXPECT_LT(seconds, limit) << "ended " << seconds << " s after the signal";
        // The pass under way and the next end before the program does; the
        // times changed, so they may differ already.
        const std::string said = playback.Output();
        EXPECT_TRUE(said == "stopped: the playback ended at pass 5 of the recording's 40\n" ||
                    said == "differs: the playback departs from the recording at pass 4\n" ||
                    said == "differs: the playback departs from the recording at pass 5\n")
            << said;
    }
}

// Console lines that set a variable, typed during a recorded run, are part
// of its replay: a key bound to Left, the demo turned off (its idle time
// runs out at pass 400). Every such run verifies identical.
TEST(QuorrelReplay, ConsoleLinesTypedDuringTheRunAreReplayed)
{
    struct Case {
        const char* name;
        int frames;
        const char* script;
    };
    const Case cases[] = {
        {"key_left=30, then steering with A", 130,
         "5:tap:F11;6:text:key_left=30;8:tap:Return;9:tap:F11;45:tap:P;50:tap:Space;60:down:A;75:up:A"},
        {"attract=0 on an idle menu", 450, "5:tap:F11;6:text:attract=0;8:tap:Return;9:tap:F11"},
        {"two lines at once, and one that sets nothing", 130,
         "5:tap:F11;6:text:set;7:tap:Return;8:text:attract=0;9:tap:Return;10:text:key_left=30;11:tap:Return;"
         "12:tap:F11;45:tap:P;50:tap:Space;60:down:A;75:up:A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run;
        const fs::path replay = run.Dir() / "run.qrp";
        ASSERT_EQ(run.Run(c.frames, c.script, {"--record", replay.string()}), 0);
        ASSERT_EQ(run.Run(100000, "", {"--replay", replay.string(), "--verify"}), 0) << run.Output() << run.Errors();
        EXPECT_EQ(run.Output(), "identical: " + std::to_string(c.frames) + " passes\n");
    }
}

// A replay asked for that cannot be written fails the run.
TEST(QuorrelReplay, RecordingIntoAMissingFolderFails)
{
    GameRun run;
    EXPECT_EQ(run.Run(20, "", {"--record", (run.Dir() / "missing" / "run.qrp").string()}), 1);
    EXPECT_NE(run.Errors().find("cannot write the replay"), std::string::npos) << run.Errors();
}

// What the run read from the player's home is held by its replay: recorded
// with a best result of road 1 in the table and road 1 as the last road
// played (the menu shows that best, the broken egg's screen the road's best
// and no new one), it plays back identical, with the same pictures, in a
// home that has neither.
TEST(QuorrelReplay, BestResultsReadByTheRunAreHeldByItsReplay)
{
    GameRun recording;
    fs::create_directories(recording.UserData());
    fs::create_directories(recording.UserConfig());
    // The table in the layout BestResults writes: one entry, Champion with
    // 40 coins in 61 s.
    std::string table;
    auto dword = [&table](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            table += static_cast<char>(v >> (8 * i));
    };
    dword(ScoreTable::kMagic);
    dword(1);
    dword(40);
    dword(8);
    table += "Champion";
    dword(61000);
    dword(20261201);
    recording.WriteAll("home-data/quorrel/score_1.dat", table);
    recording.WriteAll("home-config/quorrel/settings", "last_road=1\n");
    const fs::path replay = recording.Dir() / "run.qrp";
    ASSERT_EQ(
        recording.Run(705, "40:tap:F3;45:tap:P;50:tap:Space;600:down:Left;700:tap:F3", {"--record", replay.string()}),
        0);

    GameRun playback;
    playback.WriteAll("run.qrp", recording.ReadAll("run.qrp"));
    ASSERT_EQ(playback.Run(100000, "", {"--replay", (playback.Dir() / "run.qrp").string(), "--verify"}), 0)
        << playback.Output() << playback.Errors();
    EXPECT_EQ(playback.Output(), "identical: 705 passes\n");
    for (int shot = 1; shot <= 2; ++shot) {
        ASSERT_TRUE(recording.HasShot(shot)) << shot;
        EXPECT_TRUE(playback.Shot(shot) == recording.Shot(shot)) << "screenshot " << shot;
    }
    EXPECT_FALSE(fs::exists(playback.UserData() / "score_1.dat"));
}

// Twenty seconds without a key on the menu start the demo (at 0.05 s a pass,
// pass 400); Escape ends it without ending the program, and the menu is back
// exactly as a run without the demo shows it at the same pass. A key at pass
// 200 puts the demo off; the console variable "attract" set to 0 turns it
// off, set to 1 leaves it on (typed at the same passes, so that the console's
// pause is the same).
TEST(QuorrelAttract, IdleMenuPlaysTheDemoAndAKeyEndsIt)
{
    GameRun demo;
    GameRun plain;
    ASSERT_EQ(demo.Run(530, "450:tap:F3;500:tap:Escape;520:tap:F3"), 0);
    ASSERT_EQ(plain.Run(530, "200:tap:Left;450:tap:F3;520:tap:F3"), 0);
    ASSERT_TRUE(demo.HasShot(2));
    EXPECT_FALSE(demo.Shot(1) == plain.Shot(1)) << "the demo is on the screen at pass 450";
    EXPECT_TRUE(demo.Shot(2) == plain.Shot(2)) << "the menu is back as it was";

    const std::string console = "5:tap:F11;6:text:attract=%;8:tap:Return;9:tap:F11;";
    auto with = [&](char value, const std::string& rest) {
        std::string script = console;
        script[script.find('%')] = value;
        return script + rest;
    };
    GameRun off;
    GameRun offAndKey;
    GameRun on;
    ASSERT_EQ(off.Run(455, with('0', "450:tap:F3")), 0);
    ASSERT_EQ(offAndKey.Run(455, with('0', "200:tap:Left;450:tap:F3")), 0);
    ASSERT_EQ(on.Run(455, with('1', "450:tap:F3")), 0);
    ASSERT_TRUE(off.HasShot(1));
    EXPECT_TRUE(off.Shot(1) == offAndKey.Shot(1)) << "no demo with attract=0";
    EXPECT_FALSE(on.Shot(1) == off.Shot(1)) << "the demo with attract=1";
}

// The autopilot plays from the menu through the keyboard: it starts road 1,
// skips GET READY, steers past what stands in its way and collects the
// road's 50 coins without breaking the egg (WELL DONE, then road 2). Its keys
// are input records like a player's, so the run's replay, played back
// without the autopilot steering, is identical. The replay holds that the
// run kept no result, so its playback (not told --autopilot) asks for no name
// at WELL DONE either.
TEST(QuorrelAutopilot, FinishesRoadOneThroughTheKeyboard)
{
    GameRun run;
    run.SetTimeLimit(900);
    // The player has bound other keys to steering: the autopilot's keys
    // still steer.
    fs::create_directories(run.UserConfig());
    run.WriteAll("home-config/quorrel/settings", "key_left=30\nkey_right=32\n");
    const std::string replay = (run.Dir() / "auto.qrp").string();
    ASSERT_EQ(run.Run(13800, "", {"--fixed-delta", "0.0166667", "--no-draw", "--autopilot", "--record", replay}), 0);
    const std::string output = run.Output();
    EXPECT_EQ(output.find("road 1 broke"), std::string::npos) << output;
    EXPECT_NE(output.find("autopilot: road 1 finished at row "), std::string::npos) << output;
    const size_t summary = output.find("autopilot: stopped on road ");
    ASSERT_NE(summary, std::string::npos) << output;
    int road = 0, row = 0, finished = 0, broke = 0;
    unsigned coins = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + summary,
                          "autopilot: stopped on road %d at row %d with %u coins; %d roads finished, %d attempts broke",
                          &road, &row, &coins, &finished, &broke),
              5)
        << output;
    EXPECT_EQ(road, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(broke, 0);
    // and the player's keys are still theirs.
    EXPECT_NE(run.ReadText(run.UserConfig() / "settings").find("key_left=30\n"), std::string::npos);

    ASSERT_EQ(run.Run(100000, "", {"--replay", replay, "--verify", "--no-draw"}), 0) << run.Output();
    EXPECT_EQ(run.Output(), "identical: 13800 passes\n");
}
