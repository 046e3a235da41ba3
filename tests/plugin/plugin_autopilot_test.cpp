#include "plugin/plugin_autopilot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace
{
std::string test_plugin(const std::string& fault)
{
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/libfaulty_plugin_" + fault + ".so";
}

// find_plugin_factory tries what loading a plug-in tries, short of calling
// its factory: a factory that throws or returns null, or refuses
// parameters, is found all the same.
struct factory_case
{
    const char* what;
    std::string path;
    bool with_parameters;
    bool found;
    const char* error;  // part of the line, when not found
};

TEST(FindPluginFactory, TriesTheLibraryAndItsFactoryWithoutCallingIt)
{
    Ctemp_dir folder;
    const std::string text = folder.path() + "/text.so";
    std::ofstream(text) << "not a library";
    const factory_case cases[] = {
        {"the example, plain", REDEZE_EXAMPLE_AUTOPILOT, false, true, ""},
        {"the example, with parameters", REDEZE_EXAMPLE_AUTOPILOT, true, true, ""},
        {"a factory that throws", test_plugin("factory_throws"), false, true, ""},
        {"a factory that returns null", test_plugin("factory_returns_null"), false, true, ""},
        {"a parameters factory that refuses", test_plugin("parameters"), true, true, ""},
        {"no parameters factory", test_plugin("factory_throws"), true, false,
         "does not export redeze_create_autopilot_with()"},
        {"no factory", test_plugin("no_factory"), false, false, "does not export redeze_create_autopilot()"},
        {"a factory that is data", test_plugin("factory_is_data"), false, false,
         "as data, not as a function"},
        {"an unresolved symbol", test_plugin("unresolved_symbol"), false, false,
         "cannot load the autopilot library"},
        {"a missing file", folder.path() + "/typo.so", false, false, "cannot load the autopilot library"},
        {"a text file", text, false, false, "cannot load the autopilot library"},
    };
    for (const factory_case& c : cases)
    {
        std::string error;
        EXPECT_EQ(find_plugin_factory(c.path, c.with_parameters, error), c.found) << c.what << ": " << error;
        if (c.found)
            EXPECT_EQ(error, "") << c.what;
        else
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(FindPluginFactory, SaysWhatLoadingWouldSay)
{
    for (const char* fault : {"no_factory", "factory_is_data", "unresolved_symbol"})
    {
        std::string found, loaded;
        EXPECT_FALSE(find_plugin_factory(test_plugin(fault), false, found));
        EXPECT_EQ(load_plugin_autopilot(test_plugin(fault), "", loaded), nullptr);
        EXPECT_EQ(found, loaded) << fault;
    }
}
}  // namespace
