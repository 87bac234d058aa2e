/*
 * Checks the service environment, the class registry and the variable registry by their visible
 * results. The environment tests let several probes write their callbacks into one journal, so a
 * single comparison shows which callbacks ran and in what order. The registry tests compare
 * returned pointers and values instead. Plug-in lookup joins the two sides: a variable registry is
 * found as a service of the environment.
 */
#include "LogCapture.h"
#include "framework/ClassRegistry.h"
#include "framework/IEnvironment.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/ConsoleVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Writes the unusual cases into the line itself: a null service or a missing environment adds a
// suffix. The plain strings the tests expect therefore also prove that the service pointer was
// passed and that environment was set before OnAttach ran.
struct Probe : IService {
    Probe(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}
    void OnServiceAdded(const std::string& other, IService* service) override
    {
        journal.push_back(name + " added " + other + (service ? "" : " (null)"));
    }
    void OnServiceRemoved(const std::string& other, IService* service) override
    {
        journal.push_back(name + " removed " + other + (service ? "" : " (null)"));
    }
    void OnAttach() override { journal.push_back(name + " attach" + (environment ? "" : " without environment")); }
    void OnDetach() override { journal.push_back(name + " detach"); }
    std::string name;
    // A reference, so that all probes of a test append to the same list and their relative order
    // is kept.
    Journal& journal;
};

} // namespace

TEST(Environment, NotifiesOtherServicesInNameOrder)
{
    Journal journal;
    IEnvironment env;
    Probe c("C", journal), a("A", journal), b("B", journal);
    env.SetService("C", &c);
    env.SetService("A", &a);
    // Only services already present hear of a newcomer: C is told about A, but A is not told
    // afterwards about C.
    EXPECT_EQ(journal, (Journal{"C attach", "A attach", "C added A"}));
    journal.clear();

    env.SetService("B", &b);
    EXPECT_EQ(journal, (Journal{"B attach", "A added B", "C added B"}));
    EXPECT_EQ(env.GetService("B"), &b);
    EXPECT_EQ(b.environment, &env);
    journal.clear();

    env.RemoveService("B");
    // The leaving service is detached first, then the others are told, still with a valid pointer,
    // as no line ends in " (null)".
    EXPECT_EQ(journal, (Journal{"B detach", "A removed B", "C removed B"}));
    EXPECT_EQ(b.environment, nullptr);
    EXPECT_EQ(env.GetService("B"), nullptr);
    journal.clear();
    // Removing a name that is no longer there does nothing and tells nobody.
    env.RemoveService("B");
    EXPECT_TRUE(journal.empty());
}

TEST(Environment, TakenNameIsRefusedWithOneLogLine)
{
    ScopedLogCapture log;
    Journal journal;
    IEnvironment env;
    Probe first("first", journal), second("second", journal);
    env.SetService("Renderer", &first);
    env.SetService("Renderer", &second);
    EXPECT_EQ(env.GetService("Renderer"), &first);
    // A refused service is not attached either, so its environment stays null and the journal
    // holds only the first attach.
    EXPECT_EQ(second.environment, nullptr);
    EXPECT_EQ(journal, (Journal{"first attach"}));
    EXPECT_EQ(log.Lines(), (Journal{"IEnvironment::SetService Service Renderer already registered!\n"}));
}

TEST(Environment, ServiceMayRemoveAnotherWhileBeingTold)
{
    Journal journal;
    IEnvironment env;
    Probe a("A", journal), b("B", journal), c("C", journal);
    // Changes the set of services from inside a notification, while the environment is still going
    // through it. The name "0" sorts before the letters, so this one is told first.
    struct Remover : IService {
        void OnServiceAdded(const std::string& name, IService*) override
        {
            if (name == "C")
                environment->RemoveService("B");
        }
    } remover;
    env.SetService("0", &remover);
    env.SetService("A", &a);
    env.SetService("B", &b);
    journal.clear();
    // "0" is told first and removes B, which then is not told about C.
    env.SetService("C", &c);
    // The nested removal runs to its end before the outer round goes on. C already hears of it
    // because it was registered before the others were told; the outer round then continues with A
    // and passes over B.
    EXPECT_EQ(journal, (Journal{"C attach", "B detach", "A removed B", "C removed B", "A added C"}));
    EXPECT_EQ(env.GetService("B"), nullptr);
}

namespace {
// Their addresses serve as two distinct non-null results; they are only compared and must never be
// used as a GameState.
int g_first, g_second;
GameState* MakeFirst()
{
    return reinterpret_cast<GameState*>(&g_first);
}
GameState* MakeSecond()
{
    return reinterpret_cast<GameState*>(&g_second);
}
} // namespace

TEST(ClassRegistry, ReplaceDecidesWhetherATakenNameIsOverwritten)
{
    ClassRegistry registry;
    EXPECT_TRUE(registry.Register("GSGame", MakeFirst, false));
    // False means the name was taken and the first factory stays, which the next Create confirms.
    EXPECT_FALSE(registry.Register("GSGame", MakeSecond, false));
    EXPECT_EQ(registry.Create("GSGame"), MakeFirst());
    EXPECT_TRUE(registry.Register("GSGame", MakeSecond, true));
    EXPECT_EQ(registry.Create("GSGame"), MakeSecond());
    EXPECT_EQ(registry.Create("GSMenu"), nullptr);
    EXPECT_EQ(GetClassRegistry(), GetClassRegistry());
}

// What a plug-in reads through the published lookup: the registry's value,
// and null without a registry or for a variable that is not set.
TEST(VariableRegistry, PluginsFindVariablesThroughTheEnvironment)
{
    IEnvironment env;
    EXPECT_EQ(FindConsoleVariable(&env, "volume"), nullptr);
    EXPECT_EQ(FindConsoleVariable(nullptr, "volume"), nullptr);
    VariableRegistry vars;
    vars.Set("volume", "40");
    env.SetService("GlobalRegistry", &vars);
    const std::string* volume = FindConsoleVariable(&env, "volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(*volume, "40");
    EXPECT_EQ(FindConsoleVariable(&env, "RenderThreads"), nullptr);
    // vars is destroyed before env, so it is taken out first and env is not left pointing to a
    // dead registry.
    env.RemoveService("GlobalRegistry");
}

TEST(VariableRegistry, SetOverwritesAndListsInNameOrder)
{
    VariableRegistry vars;
    vars.Set("b", "1");
    vars.Set("a", "2");
    vars.Set("b", "3");
    ASSERT_NE(vars.Get("b"), nullptr);
    EXPECT_EQ(*vars.Get("b"), "3");
    EXPECT_EQ(vars.Get("c"), nullptr);
    std::vector<std::string> names;
    for (const auto& entry : vars.Variables())
        names.push_back(entry.first);
    // The second Set of "b" replaced its value, so the name is listed once, and after "a" although
    // it was set first.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}
