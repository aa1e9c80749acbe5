// Two game processes on one data folder: each keeps what it writes, whether they start together on a
// fresh folder or one joins a store the other has open; a store that cannot be opened is tried again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kKeysEach = 40;

std::string KeyOf(int process, int i) {
    return "p" + std::to_string(process) + "/" + std::to_string(i);
}

/// Runs each body in a child process of its own, all released at the same moment once `before` has
/// run in this process, and returns what each reports ("" when all went well). The children are made
/// before `before` runs, so none inherits a connection this process opens.
std::vector<std::string> TogetherInChildren(
    const std::vector<std::function<std::string()>>& bodies, const std::function<void()>& before = [] {}) {
    int start[2];
    if (pipe(start) != 0) return {"pipe failed"};
    std::vector<std::pair<pid_t, int>> children;
    for (const auto& body : bodies) {
        int report[2];
        if (pipe(report) != 0) return {"pipe failed"};
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            close(report[0]);
            char go;
            [[maybe_unused]] ssize_t io = read(start[0], &go, 1);  // returns when the parent closes it
            const std::string text = body();
            io = write(report[1], text.data(), text.size());
            _exit(0);
        }
        close(report[1]);
        children.emplace_back(pid, report[0]);
    }
    close(start[0]);
    before();
    close(start[1]);  // releases every child at once
    std::vector<std::string> reports;
    for (const auto& [pid, fd] : children) {
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child did not end normally)";
        reports.push_back(text);
    }
    return reports;
}

/// What a game process does with the store: writes keys of its own and the last save, and checks
/// that every write reached the file and nothing was worth a warning.
std::string PlayAsProcess(int process) {
    LogCapture log;
    std::string failures;
    for (int i = 0; i < kKeysEach; ++i)
        if (!Settings::SetInt(KeyOf(process, i), i)) failures += "[" + KeyOf(process, i) + " not kept] ";
    if (!Settings::SetString("last_save_yw", "slot" + std::to_string(process))) failures += "[last save] ";
    if (!Settings::IsPersistent()) failures += "[not persistent] ";
    for (const LogLine& line : log.lines())
        failures += "[logged: " + line.text + "] ";
    Settings::Close();
    return failures;
}

class SettingsSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        DataFolder::SetOverride(Dir());
    }
    void TearDown() override {
        Settings::Close();
        DataFolder::ClearOverride();
    }
    fs::path Dir() const { return temp_.path() / "data"; }

    /// Every key each process wrote reads back, and the last save is one of theirs.
    void ExpectBothKept() {
        for (int process = 0; process < 2; ++process)
            for (int i = 0; i < kKeysEach; ++i)
                EXPECT_EQ(Settings::GetInt(KeyOf(process, i), -1), i) << KeyOf(process, i);
        const std::string last = Settings::GetString("last_save_yw");
        EXPECT_TRUE(last == "slot0" || last == "slot1") << last;
    }

    yw_test::TempFolder temp_;
    LogCapture log_;
};

TEST_F(SettingsSharingTest, TwoProcessesStartingTogetherOnAFreshFolderKeepEveryKey) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Settings::Close();
        fs::remove_all(Dir());
        const std::vector<std::string> reports =
            TogetherInChildren({[] { return PlayAsProcess(0); }, [] { return PlayAsProcess(1); }});
        EXPECT_EQ(reports, (std::vector<std::string>{"", ""}));
        ExpectBothKept();
        // Nothing is left of the files each built for the store, and nothing was taken for damage.
        for (const auto& entry : fs::directory_iterator(Dir())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "settings.sqlite" || name == "settings.sqlite-wal" ||
                        name == "settings.sqlite-shm")
                << name;
        }
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsSharingTest, AProcessJoiningAStoreAnotherHasOpenKeepsItsKeysAndSeesTheOthers) {
    // This process writes its keys and keeps the store open while the other plays.
    const auto first = [] {
        for (int i = 0; i < kKeysEach; ++i)
            EXPECT_TRUE(Settings::SetInt(KeyOf(0, i), i));
        EXPECT_TRUE(Settings::SetString("last_save_yw", "slot0"));
    };
    const auto second = [] {
        const std::string seen = Settings::GetInt(KeyOf(0, 1), -1) == 1 ? "" : "[the first's key unseen] ";
        return seen + PlayAsProcess(1);
    };
    EXPECT_EQ(TogetherInChildren({second}, first), std::vector<std::string>{""});
    ExpectBothKept();
    EXPECT_EQ(Settings::GetString("last_save_yw"), "slot1");  // the last writer of a key wins
    EXPECT_TRUE(Settings::SetInt("after", 1));
    EXPECT_TRUE(Settings::Save());
    Settings::Close();
    ExpectBothKept();
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsSharingTest, AStoreThatCouldNotBeOpenedIsTriedAgainByTheNextWrite) {
    // A file stands where the data folder should be: the store cannot be made.
    fs::create_directories(temp_.path());
    std::ofstream(Dir()) << "x";
    EXPECT_FALSE(Settings::SetInt("early", 1));
    EXPECT_FALSE(Settings::SetString("last_save_yw", "slot1"));
    EXPECT_EQ(log_.lines().size(), 1u);

    // The folder can be made now: the next write opens the file, and what was kept in memory goes
    // into it as well.
    fs::remove(Dir());
    EXPECT_TRUE(Settings::SetInt("later", 2));
    EXPECT_TRUE(Settings::IsPersistent());
    Settings::Close();
    EXPECT_EQ(Settings::GetInt("early", -1), 1);
    EXPECT_EQ(Settings::GetString("last_save_yw"), "slot1");
    EXPECT_EQ(Settings::GetInt("later", -1), 2);
    EXPECT_EQ(log_.lines().size(), 1u);
}

}  // namespace
}  // namespace engine
