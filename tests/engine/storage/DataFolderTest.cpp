/*
 * Checks the order in which the data folder is chosen: an override first, then YW_DATA_DIR as it
 * stands, then a subfolder of XDG_DATA_HOME, then one under HOME. The override and the environment
 * belong to the whole process, so the tests clear the override they set and change variables
 * through ScopedEnv, which puts them back. A last test checks the form of the version string.
 */
#include "engine/storage/DataFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "engine/storage/AppInfo.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

/// Sets or unsets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may not stay valid
        // after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied, so the name must outlive the object; the callers pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

struct FolderCase {
    const char* name;
    const char* xdg_data_home;
    const char* yw_data_dir;
    const char* expected;
};

TEST(DataFolderTest, TheEnvironmentChoosesTheFolder) {
    const FolderCase cases[] = {
        {"XDG set", "/srv/xdg", nullptr, "/srv/xdg/yarnwick"},
        {"XDG unset", nullptr, nullptr, "/home/tester/.local/share/yarnwick"},
        {"XDG empty", "", nullptr, "/home/tester/.local/share/yarnwick"},
        {"XDG relative is ignored", "relative/share", nullptr, "/home/tester/.local/share/yarnwick"},
        {"YW_DATA_DIR wins and is used as is", "/srv/xdg", "/srv/yw", "/srv/yw"},
        {"YW_DATA_DIR empty is ignored", "/srv/xdg", "", "/srv/xdg/yarnwick"},
    };
    DataFolder::ClearOverride();
    ScopedEnv home("HOME", "/home/tester");
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both guards are rebuilt for each case, so a nullptr in the table really unsets the
        // variable and nothing carries over to the next row.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnv yw("YW_DATA_DIR", c.yw_data_dir);
        EXPECT_EQ(DataFolder::Get(), std::filesystem::path(c.expected));
    }
}

TEST(DataFolderTest, AnOverrideWinsOverTheEnvironmentUntilCleared) {
    ScopedEnv yw("YW_DATA_DIR", "/srv/yw");
    DataFolder::SetOverride("/srv/flag");
    EXPECT_EQ(DataFolder::Get(), std::filesystem::path("/srv/flag"));

    // A relative flag value is fixed against the working directory when it is given.
    DataFolder::SetOverride("relative/dir");
    EXPECT_EQ(DataFolder::Get(), std::filesystem::current_path() / "relative/dir");

    DataFolder::ClearOverride();
    EXPECT_EQ(DataFolder::Get(), std::filesystem::path("/srv/yw"));
    DataFolder::SetOverride("/srv/flag");
    // An empty override counts as none, just like ClearOverride, so the environment decides again.
    DataFolder::SetOverride("");
    EXPECT_EQ(DataFolder::Get(), std::filesystem::path("/srv/yw"));
}

TEST(DataFolderTest, EnsureExistsCreatesTheFolderAndItsParents) {
    yw_test::TempFolder temp;
    DataFolder::SetOverride(temp.path() / "a" / "b" / "c");
    EXPECT_TRUE(DataFolder::EnsureExists());
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "a" / "b" / "c"));
    EXPECT_TRUE(DataFolder::EnsureExists()) << "an existing folder is fine";

    // Neither a plain file at the path itself nor one in the place of a parent can serve as a
    // folder, so both calls must fail.
    std::ofstream(temp.path() / "file") << "x";
    DataFolder::SetOverride(temp.path() / "file");
    EXPECT_FALSE(DataFolder::EnsureExists());
    DataFolder::SetOverride(temp.path() / "file" / "below");
    EXPECT_FALSE(DataFolder::EnsureExists());
    DataFolder::ClearOverride();
}

TEST(AppInfoTest, VersionIsTheConfiguredDottedNumber) {
    const std::string_view version = Version();
    ASSERT_FALSE(version.empty());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front()))) << version;
    EXPECT_EQ(version.find('@'), std::string_view::npos) << version;
    EXPECT_NE(version.find('.'), std::string_view::npos) << version;
}

}  // namespace
}  // namespace engine
